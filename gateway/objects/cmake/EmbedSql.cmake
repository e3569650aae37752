# Writes OUTPUT: a C++ file with one raw string literal per SQL file (in the order given), so the
# .sql files stay plain and readable while the library carries them.
# Inputs: OUTPUT, FILES (a ;-separated list), NAME (the array's C++ name).
set(body "// Generated from the .sql files; edit those instead.\n#include \"EmbeddedSql.h\"\n\nnamespace objects::embedded {\n\n")
set(entries "")
foreach(f IN LISTS FILES)
  file(READ "${f}" text)
  get_filename_component(base "${f}" NAME)
  string(FIND "${text}" ")sql\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${f} contains the raw-string delimiter")
  endif()
  string(APPEND entries "    {\"${base}\", R\"sql(${text})sql\"},\n")
endforeach()
string(APPEND body "const SqlFile ${NAME}[] = {\n${entries}};\nconst std::size_t ${NAME}Count = sizeof(${NAME}) / sizeof(${NAME}[0]);\n\n}  // namespace objects::embedded\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
