#pragma once
// JScript functions on QJSEngine: a fresh engine for every call, so nothing survives between
// calls; parameters go in as strings; the returned value comes back as text by the rules of
// the Windows variant type (True/False, numbers with 15 significant digits), not JavaScript's.
#include <QJSValue>
#include <chrono>
#include <string>
#include <vector>

namespace lf::system::text {

inline constexpr std::chrono::milliseconds kScriptTimeout{10000};

// Runs function `main` of `script` with `parameters`. Throws the script's error: a compilation
// or run-time error (with its line), a missing main, or the time-out.
std::string RunJScript(const std::string& script, const std::vector<std::string>& parameters,
                       std::chrono::milliseconds timeout = kScriptTimeout);

// A returned value as variant text: nothing (undefined, null) is "", booleans True/False,
// whole numbers within 32 bits in decimal, other numbers with up to 15 significant digits.
std::string VariantText(const QJSValue& value);

}  // namespace lf::system::text
