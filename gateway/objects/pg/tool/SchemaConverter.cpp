// Writes the PostgreSQL tables of the server objects from the SQLite schema files, at build time.
//   gw_pg_schema OUTPUT.sql SCHEMA.sql...
// The schema files are run into an in-memory SQLite database and the tables are written from its
// catalogue (columns, declared types, keys, defaults, unique constraints, indexes), so the SQLite
// files stay the one definition of the tables. The declared T-SQL type of every column of every
// table and view goes into gw_columns, which the PostgreSQL backend reads to tell text from
// ansitext and money from float. Views, triggers and functions are hand-written (pg/sql/*.sql).
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string quoteLiteral(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// Identifiers are written quoted in lower case: PostgreSQL folds unquoted names to lower case, so
// T-SQL that names them in any case finds them, and no column name can clash with a keyword.
std::string ident(const std::string& name) {
    std::string s = lower(name);
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            throw std::runtime_error("unexpected character in name " + name);
    return "\"" + s + "\"";
}

struct Db {
    sqlite3* db = nullptr;
    Db() {
        if (sqlite3_open(":memory:", &db) != SQLITE_OK) throw std::runtime_error("cannot open an in-memory database");
    }
    ~Db() { sqlite3_close(db); }

    void exec(const std::string& sql, const std::string& where) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(where + ": " + msg);
        }
    }

    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in " + sql);
        std::vector<std::vector<std::string>> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                auto* t = sqlite3_column_text(st, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return out;
    }
};

// The PostgreSQL type of a declared T-SQL type.
std::string pgType(const std::string& declared, const std::string& where) {
    std::string t = lower(trim(declared));
    static const std::regex withLength(R"(^(n?varchar|n?char)\s*\(\s*(\d+|max)\s*\)$)");
    static const std::regex withScale(R"(^(decimal|numeric)\s*\(\s*(\d+)\s*(,\s*(\d+)\s*)?\)$)");
    std::smatch m;
    if (t.empty()) return "text";  // SQLite columns without a type hold anything; text keeps it
    if (t == "int" || t == "integer") return "integer";
    if (t == "bigint") return "bigint";
    if (t == "smallint" || t == "tinyint" || t == "bit") return "smallint";
    if (t == "money" || t == "smallmoney" || t == "decimal" || t == "numeric") return "numeric(19,4)";
    if (std::regex_match(t, m, withScale))
        return "numeric(" + m[2].str() + (m[4].matched ? "," + m[4].str() : std::string()) + ")";
    if (t == "float" || t == "real" || t == "double") return "double precision";
    if (std::regex_match(t, m, withLength)) return m[2] == "max" ? "text" : "varchar(" + m[2].str() + ")";
    if (t == "text" || t == "ntext" || t == "nvarchar" || t == "varchar") return "text";
    if (t == "datetime" || t == "smalldatetime" || t == "datetime2") return "timestamp(3)";
    if (t == "date") return "date";
    if (t == "image" || t == "varbinary" || t == "varbinary(max)" || t == "blob") return "bytea";
    throw std::runtime_error(where + ": no PostgreSQL type for " + declared);
}

// A column default as SQLite keeps its text: numbers and quoted strings mean the same in both.
std::string pgDefault(const std::string& dflt, const std::string& where) {
    static const std::regex plain(R"(^(-?\d+(\.\d+)?|'([^']|'')*'|NULL)$)", std::regex::icase);
    if (!std::regex_match(dflt, plain)) throw std::runtime_error(where + ": default not converted: " + dflt);
    return dflt;
}

// Index columns: plain names, the date part of a date-time column as text (substr(x, 1, 10)),
// which PostgreSQL holds as the date itself, or the difference of two amounts read as 0 when NULL
// (ifnull(a, 0) - ifnull(b, 0)), written as the translator writes it for PostgreSQL, or a column as
// text (x || ''), written alike in both.
std::string pgIndexColumns(const std::string& cols, const std::string& where) {
    static const std::regex datePart(R"(^substr\s*\(\s*(\w+)\s*,\s*1\s*,\s*10\s*\)$)", std::regex::icase);
    static const std::regex difference(R"(^ifnull\s*\(\s*(\w+)\s*,\s*0\s*\)\s*-\s*ifnull\s*\(\s*(\w+)\s*,\s*0\s*\)$)",
                                       std::regex::icase);
    static const std::regex asText(R"(^(\w+)\s*\|\|\s*''$)");
    static const std::regex name(R"(^(\w+)(\s+(asc|desc))?$)", std::regex::icase);
    std::vector<std::string> parts;
    int depth = 0;
    std::string cur;
    for (char c : cols) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(trim(cur));
    std::string out;
    for (const auto& p : parts) {
        std::smatch m;
        if (!out.empty()) out += ", ";
        if (std::regex_match(p, m, datePart))
            out += "(" + ident(m[1]) + "::date)";
        else if (std::regex_match(p, m, difference))
            out += "(coalesce(" + ident(m[1]) + ", 0) - coalesce(" + ident(m[2]) + ", 0))";
        else if (std::regex_match(p, m, asText))
            out += "(" + ident(m[1]) + " || '')";
        else if (std::regex_match(p, m, name))
            out += ident(m[1]) + (m[3].matched ? " " + lower(m[3].str()) : "");
        else
            throw std::runtime_error(where + ": index expression not converted: " + p);
    }
    return out;
}

std::uint64_t fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string convert(Db& db) {
    std::ostringstream ddl, cols;
    auto tables = db.rows(
        "SELECT name, type, sql FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'"
        " ORDER BY rowid");
    for (const auto& t : tables) {
        const std::string& name = t[0];
        const bool view = t[1] == "view";
        const bool autoincrement = lower(t[2]).find("autoincrement") != std::string::npos;
        auto info = db.rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(" +
                            quoteLiteral(name) + ") ORDER BY cid");
        for (const auto& c : info)
            cols << "  (" << quoteLiteral(lower(name)) << ", " << quoteLiteral(lower(c[0])) << ", "
                 << quoteLiteral(trim(c[1])) << ", " << quoteLiteral(c[0]) << "),\n";
        if (view) continue;

        std::vector<std::pair<int, std::string>> pk;
        for (const auto& c : info)
            if (c[4] != "0") pk.emplace_back(std::stoi(c[4]), c[0]);
        std::sort(pk.begin(), pk.end());
        const bool identity = autoincrement && pk.size() == 1;

        ddl << "CREATE TABLE " << ident(name) << " (\n";
        bool first = true;
        for (const auto& c : info) {
            const std::string where = name + "." + c[0];
            ddl << (first ? "  " : ",\n  ") << ident(c[0]) << " ";
            first = false;
            if (identity && c[4] == "1") {
                ddl << "integer GENERATED BY DEFAULT AS IDENTITY";
                continue;
            }
            ddl << pgType(c[1], where);
            if (c[2] == "1") ddl << " NOT NULL";
            if (!c[3].empty()) ddl << " DEFAULT " << pgDefault(c[3], where);
        }
        if (!pk.empty()) {
            ddl << ",\n  PRIMARY KEY (";
            for (std::size_t i = 0; i < pk.size(); ++i) ddl << (i ? ", " : "") << ident(pk[i].second);
            ddl << ")";
        }
        // UNIQUE constraints (column or table level).
        for (const auto& ix : db.rows("SELECT name FROM pragma_index_list(" + quoteLiteral(name) +
                                      ") WHERE origin = 'u' ORDER BY seq DESC")) {
            ddl << ",\n  UNIQUE (";
            auto ixcols = db.rows("SELECT name FROM pragma_index_info(" + quoteLiteral(ix[0]) + ") ORDER BY seqno");
            for (std::size_t i = 0; i < ixcols.size(); ++i) ddl << (i ? ", " : "") << ident(ixcols[i][0]);
            ddl << ")";
        }
        ddl << "\n);\n";

        // A case-blind column (COLLATE NOCASE) stays unique case-blind.
        for (const auto& c : info) {
            const char* coll = nullptr;
            if (sqlite3_table_column_metadata(db.db, nullptr, name.c_str(), c[0].c_str(), nullptr, &coll, nullptr,
                                              nullptr, nullptr) == SQLITE_OK &&
                coll && lower(coll) == "nocase" && c[4] != "0")
                ddl << "CREATE UNIQUE INDEX " << ident("ux_" + name + "_" + c[0]) << " ON " << ident(name) << " (lower("
                    << ident(c[0]) << "));\n";
        }
    }

    // Explicit indexes, in the order the schema made them.
    static const std::regex createIndex(R"(^CREATE\s+(UNIQUE\s+)?INDEX\s+(\w+)\s+ON\s+(\w+)\s*\((.*)\)\s*$)",
                                        std::regex::icase);
    for (const auto& ix :
         db.rows("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid")) {
        std::smatch m;
        std::string sql = trim(ix[1]);
        if (!std::regex_match(sql, m, createIndex)) throw std::runtime_error(ix[0] + ": index not converted");
        ddl << "CREATE " << (m[1].matched ? "UNIQUE " : "") << "INDEX " << ident(m[2]) << " ON " << ident(m[3]) << " ("
            << pgIndexColumns(m[4], ix[0]) << ");\n";
    }

    std::string colRows = cols.str();
    if (colRows.size() >= 2) colRows.erase(colRows.size() - 2);  // the last ",\n"
    std::ostringstream out;
    out << "-- Generated at build time from the SQLite schema files; edit those instead.\n\n"
        << ddl.str()
        << "\n-- The declared T-SQL type of every column of the tables and views ('' for a computed view column),\n"
           "-- and the name as the schema spells it.\n"
           "CREATE TABLE gw_columns (\n  relation text NOT NULL,\n  column_name text NOT NULL,\n"
           "  decl_type text NOT NULL,\n  column_spelling text NOT NULL,\n  PRIMARY KEY (relation, column_name)\n);\n"
           "INSERT INTO gw_columns (relation, column_name, decl_type, column_spelling) VALUES\n"
        << colRows << ";\n";
    std::string body = out.str();
    // The marker changes whenever the converted schema does.
    std::int64_t version = static_cast<std::int64_t>(fnv1a(body) >> 1);
    body +=
        "\nCREATE TABLE gw_schema_version (version bigint NOT NULL);\nINSERT INTO gw_schema_version (version) VALUES (" +
        std::to_string(version) + ");\n";
    return body;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: gw_pg_schema OUTPUT.sql SCHEMA.sql...\n";
        return 2;
    }
    try {
        Db db;
        for (int i = 2; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) throw std::runtime_error(std::string("cannot read ") + argv[i]);
            std::stringstream text;
            text << in.rdbuf();
            db.exec(text.str(), argv[i]);
        }
        std::string out = convert(db);
        std::string tmp = std::string(argv[1]) + ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f << out;
            if (!f) throw std::runtime_error("cannot write " + tmp);
        }
        if (std::rename(tmp.c_str(), argv[1]) != 0) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "gw_pg_schema: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
