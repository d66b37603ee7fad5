/*
 * Parses the UTF-8 script, runs its global code, and then calls the named function with each
 * parameter as a String variant. It returns the result as UTF-8.
 */
#include "script/vbscript/vbscript.h"

#include <stdexcept>

#include "script/vbscript/errors.h"
#include "script/vbscript/parser.h"
#include "script/vbscript/unicode.h"

namespace lf::script::vbscript {

std::string RunFunction(const std::string& script, const std::string& function,
                        const std::vector<std::string>& parameters, Host& host, const Limits& limits) {
  try {
    const Program program = Parse(FromUtf8(script));
    Interpreter interpreter(program, host, limits);
    interpreter.RunGlobalCode();
    std::vector<Value> args;
    for (const std::string& p : parameters) args.push_back(Value::String(FromUtf8(p)));
    const Value result = interpreter.CallByName(function, args);
    // A Null result gives an empty string instead of the Invalid use of Null error that ToText
    // would raise.
    return result.IsNull() ? std::string() : ToUtf8(ToText(result));
  } catch (const ScriptError& error) {
    throw std::runtime_error(error.Message());
  }
}

}  // namespace lf::script::vbscript
