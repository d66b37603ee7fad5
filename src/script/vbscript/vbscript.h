#pragma once
// Runs a function of a VBScript text: the script's global code first, then the function with
// the given parameters (each a string). Nothing survives between calls.
#include <string>
#include <vector>

#include "script/vbscript/interpreter.h"

namespace lf::script::vbscript {

// The function's value as text by the variant rules ("" for nothing, True/False, numbers with up
// to 15 significant digits). The function receives as many of `parameters` as it declares.
// Throws std::runtime_error with "VBScript compilation error N in line L: text", "VBScript
// runtime error N in line L: text", or the budget's message.
std::string RunFunction(const std::string& script, const std::string& function,
                        const std::vector<std::string>& parameters, Host& host, const Limits& limits = {});

}  // namespace lf::script::vbscript
