#pragma once
// Builds the tree of a script from its tokens. Procedures are collected apart from the global
// code, as the language defines them all before any code runs.
#include <string>

#include "script/vbscript/ast.h"

namespace lf::script::vbscript {

// Nesting of expressions and blocks deeper than this is refused, so that hostile scripts cannot
// exhaust the stack of the parser or the evaluator.
inline constexpr int kMaxNesting = 200;
// Operator chains (1 + 1 + ... + 1) build deep trees without nesting; their depth is held too.
inline constexpr int kMaxExpressionDepth = 1000;

// Throws a compilation ScriptError with its line. Classes and the other statements the
// interpreter leaves out fail here with a syntax error that names them.
Program Parse(const std::u16string& source);

}  // namespace lf::script::vbscript
