#include "system/text/jscript.h"

#include <QJSEngine>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <unistd.h>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "system/text/script_watchdog.h"
#include "system/text/text_family.h"

namespace lf::system::text {

namespace {

// The host objects of the Windows script host are not there; a script that reaches for them
// gets an error it can catch, saying so.
constexpr const char* kMissingHostObjects = R"js(
function ActiveXObject(name) {
  throw new Error("Automation server can't create object: " + name + " (there are no ActiveX objects on this system)");
}
function Enumerator() {
  throw new Error("Enumerator is not available on this system");
}
)js";

// An object's text is taken here, inside the catch and under the watchdog, so that a toString
// that throws fails the call and one that never ends meets the time-out.
constexpr const char* kCallCatching = R"js((function (f) {
  try {
    var value = f.apply(null, Array.prototype.slice.call(arguments, 1));
    if (value !== null && (typeof value === "object" || typeof value === "function")) value = String(value);
    return { failed: false, value: value };
  } catch (e) {
    return { failed: true, error: e };
  }
}))js";

constexpr const char* kScriptFile = "script";

// What a script may take beyond what the process held when it started. A script that builds
// ever larger values meets this long before the time-out, and is torn down sooner for it.
constexpr long long kScriptMemory = 512LL << 20;

// The process's resident memory, from /proc/self/statm; 0 when it cannot be read.
long long ResidentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  long long pages = 0, resident = 0;
  const bool read = std::fscanf(statm, "%lld %lld", &pages, &resident) == 2;
  std::fclose(statm);
  return read ? resident * ::sysconf(_SC_PAGESIZE) : 0;
}

// The line of the movie's script where the error arose: the innermost frame of the stack that
// is in the script (an error thrown by a missing host object has its own frame on top).
int ScriptLine(const QJSValue& error) {
  // Frames read "function@file:script:line".
  static const QRegularExpression frameInScript(QStringLiteral("[@:]%1:(\\d+)$").arg(kScriptFile));
  for (const QString& frame : error.property("stack").toString().split('\n')) {
    const QRegularExpressionMatch match = frameInScript.match(frame);
    if (match.hasMatch()) return match.captured(1).toInt();
  }
  return error.property("lineNumber").toInt();
}

std::string ErrorText(const QJSValue& error) {
  const bool syntax = error.isError() && error.errorType() == QJSValue::SyntaxError;
  const int line = error.isError() ? ScriptLine(error) : 0;
  std::string text = syntax ? "JScript compilation error" : "JScript runtime error";
  if (line > 0) text += " in line " + std::to_string(line);
  return text + ": " + error.toString().toStdString();
}

std::string NumberText(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
  if (number == 0) return "0";
  if (std::trunc(number) == number && std::fabs(number) <= 2147483647.0)
    return std::to_string(static_cast<long long>(number));
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15G", number);
  return buffer;
}

}  // namespace

std::string VariantText(const QJSValue& value) {
  if (value.isUndefined() || value.isNull()) return "";
  if (value.isBool()) return value.toBool() ? "True" : "False";
  if (value.isNumber()) return NumberText(value.toNumber());
  return value.toString().toStdString();
}

std::string RunJScript(const std::string& script, const std::vector<std::string>& parameters,
                       std::chrono::milliseconds timeout) {
  QJSEngine engine;
  const long long before = ResidentBytes();
  ScriptWatchdog watchdog(
      timeout, [&engine] { engine.setInterrupted(true); },
      [before] { return ResidentBytes() - before > kScriptMemory; });
  auto checked = [&](const QJSValue& result) {
    if (watchdog.OverLimit())
      throw std::runtime_error("JScript out of memory: the script took more than " +
                               std::to_string(kScriptMemory >> 20) + " MB");
    if (watchdog.TimedOut())
      throw std::runtime_error("JScript time-out: the script ran longer than " + std::to_string(timeout.count()) +
                               " ms");
    if (engine.hasError()) throw std::runtime_error(ErrorText(engine.catchError()));
    if (result.isError()) throw std::runtime_error(ErrorText(result));
    return result;
  };
  engine.evaluate(kMissingHostObjects, "host");
  checked(engine.evaluate(QString::fromStdString(script), kScriptFile));
  QJSValue main = engine.globalObject().property("main");
  if (!main.isCallable()) throw std::runtime_error("JScript runtime error: the script has no function main");
  QJSValueList arguments{main};
  for (const std::string& p : parameters) arguments << QJSValue(QString::fromStdString(p));
  // The call goes through a catch of the script's own, since QJSValue::call hands back a thrown
  // value as if it were returned.
  const QJSValue outcome = checked(engine.evaluate(kCallCatching, "call").call(arguments));
  if (outcome.property("failed").toBool()) throw std::runtime_error(ErrorText(outcome.property("error")));
  return VariantText(outcome.property("value"));
}

void RegisterJScriptCommands(bridge::CommandTable& table) {
  table.Register(bridge::kTextFamily, "runjscript", [](bridge::CommandContext& ctx) {
    const std::string script = ctx.Value(1);
    std::vector<std::string> parameters;
    for (int n = 2; n <= 4; ++n) parameters.push_back(ctx.Value(n));
    ctx.SetResult(5, RunJScript(script, parameters));
  });
}

}  // namespace lf::system::text
