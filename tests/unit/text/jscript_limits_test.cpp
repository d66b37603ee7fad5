// What a script returns is turned into text inside the script's own time and error handling: a
// toString that throws fails the command, one that never ends meets the time-out, and neither
// leaves a result. A script that grows without end meets the memory bound.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <stdexcept>
#include <string>

#include "system/text/jscript.h"

namespace lf::system::text {
namespace {

using namespace std::chrono_literals;

struct Case {
  const char* what;
  const char* script;
  const char* error;  // how the message starts
};

TEST(JScriptResult, FailuresWhileTakingTheResultsTextEndTheCommand) {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "jscript_limits_test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives as long as the program
  }
  const Case cases[] = {
      {"a throwing toString", "function main() { return { toString: function () { throw new Error('boom'); } }; }",
       "JScript runtime error"},
      {"an endless toString", "function main() { return { toString: function () { for (;;) {} } }; }",
       "JScript time-out"},
      {"an endless valueOf in a sum", "function main() { return 1 + { valueOf: function () { for (;;) {} } }; }",
       "JScript time-out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const std::string result = RunJScript(c.script, {"1", "2", "3"}, 500ms);
      ADD_FAILURE() << "no error; the result was " << result;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
    }
  }
  EXPECT_EQ(RunJScript("function main() { return { toString: function () { return 'mine'; } }; }", {}, 500ms), "mine");
  // A string that doubles for ever meets the memory bound (or, on a slow machine, the time-out).
  EXPECT_THROW(RunJScript("function main() { var s = 'x'; for (;;) s = s + s; }", {}), std::runtime_error);
}

}  // namespace
}  // namespace lf::system::text
