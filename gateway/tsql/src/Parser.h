#pragma once
// The statement parser: splits a text into statements and builds the program the engine runs.

#include "Syntax.h"

namespace tsql::detail {

// Fills prog.stmts, prog.vars and prog.procedural from the tokens of a whole text (already through
// expandCatalogue and stripQualifiers).
void parseProgram(std::vector<Token> toks, const Schema* schema, Program& prog);

}  // namespace tsql::detail
