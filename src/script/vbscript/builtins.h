#pragma once
// The built-in function library and the named constants (vbCrLf, vbYesNo, ...).
#include <string>
#include <unordered_map>
#include <vector>

#include "script/vbscript/value.h"

namespace lf::script::vbscript {

class Interpreter;

// Arguments come evaluated; one left out is a Missing value.
using Arguments = std::vector<Value>;
using BuiltinFunction = Value (*)(Interpreter& interpreter, const Arguments& args);

struct Builtin {
  BuiltinFunction function;
  int minArgs;
  int maxArgs;
};

using BuiltinTable = std::unordered_map<std::string, Builtin>;

// The function of a lower-case name, or nullptr.
const Builtin* FindBuiltin(const std::string& name);
bool BuiltinConstant(const std::string& name, Value& value);

// The parts of the library, one per file.
void AddTextBuiltins(BuiltinTable& table);
void AddNumberBuiltins(BuiltinTable& table);
void AddDateBuiltins(BuiltinTable& table);

// Helpers for the built-ins: an argument if given, else the fallback.
inline bool Given(const Arguments& args, size_t i) { return i < args.size() && !args[i].IsMissing(); }
int32_t OptionalLong(const Arguments& args, size_t i, int32_t fallback);
// Text of an argument where the language passes Null through: true when it is Null.
bool IsNullArgument(const Arguments& args, size_t i);

}  // namespace lf::script::vbscript
