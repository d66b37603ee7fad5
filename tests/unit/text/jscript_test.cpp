// JScript functions through the console: a table of scripts and the text of what they return or
// the error they end with; and the watchdog's budget, which a paused script does not spend.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "eventually.h"
#include "sandbox.h"
#include "system/text/script_watchdog.h"

namespace {

using namespace lf::testing;

// One script and what it must produce; fails picks an error expectation over a written value.
struct ScriptCase {
  const char* script;
  std::string result;  // the value written, or the error's message
  bool fails = false;
};

TEST(JScript, ScriptsAndTheirResults) {
  // The script comes from variable s, is given the strings 1, 2 and 3, and writes its result into
  // r.
  const std::string args = R"(s,"1","2","3",r)";
  // Numbers come out with at most 15 significant digits and exponents as E+21 or E-05; booleans
  // read True and False; undefined and null give an empty string; arrays are joined with commas.
  const std::vector<ScriptCase> cases = {
      {"function main(a, b, c) { return a + b + c; }", "123"},
      {"function main() { return 0.1 + 0.2; }", "0.3"},
      {"function main() { return 1 / 3; }", "0.333333333333333"},
      {"function main() { return 1e21; }", "1E+21"},
      {"function main() { return -0.00001; }", "-1E-05"},
      {"function main() { return 4294967296; }", "4294967296"},
      {"function main() { return -42; }", "-42"},
      {"function main(a) { return a == 1; }", "True"},
      {"function main() { return false; }", "False"},
      {"function main() { }", ""},
      {"function main() { return null; }", ""},
      {"function main() { return [1, 'x']; }", "1,x"},
      {"function main(a, b, c) { return \"\xC3\x84\" + c; }",
       "\xC3\x84"
       "3"},
      // Each call has a fresh engine: a global set by one call is gone in the next.
      {"var counter = typeof counter == 'number' ? counter + 1 : 1;\nfunction main() { return counter; }", "1"},
      {"var counter = typeof counter == 'number' ? counter + 1 : 1;\nfunction main() { return counter; }", "1"},
      {"function main() {\n  var a = 1;\n  return new ActiveXObject('Scripting.FileSystemObject');\n}",
       "JScript runtime error in line 3: Error: Automation server can't create object: "
       "Scripting.FileSystemObject (there are no ActiveX objects on this system)",
       true},
      {"function main() { try { new Enumerator(); } catch (e) { return 'caught'; } }", "caught"},
      {"function main( {", "JScript compilation error in line 1: SyntaxError: Expected token `}'", true},
      {"function main() {\n  return missing; }",
       "JScript runtime error in line 2: ReferenceError: missing is not defined", true},
      {"function main() { throw 'boom'; }", "JScript runtime error: boom", true},
      {"function Main() { return 1; }", "JScript runtime error: the script has no function main", true},
  };
  Sandbox box;
  std::vector<std::string> input, expected;
  // Each case adds two input lines and two expected lines, so output line i belongs to case i / 2.
  for (const ScriptCase& c : cases) {
    input.push_back(Var("s", c.script));
    input.push_back(Call("runjscript", args));
    expected.push_back(c.fails ? Error("runjscript", args, Lux(c.result)) : Set("r", c.result));
    expected.push_back(Done("runjscript"));
  }
  const std::vector<std::string> output = box.Run(input);
  // Checked first so the loop never reads past the end of the output.
  ASSERT_EQ(output.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(output[i], expected[i]) << cases[i / 2].script;
}

TEST(JScript, EndlessScriptStopsAtTheTimeOut) {
  Sandbox box;
  const std::string args = R"(s,"1","2","3",r)";
  // After the time-out the console carries on: the next call runs and writes r as usual.
  box.RunCases({{"no result is written; the console goes on",
                 {Var("s", "function main() { for (;;) {} }"), Call("runjscript", args),
                  Var("s", "function main() { return 'next'; }"), Call("runjscript", args)},
                 {Error("runjscript", args, Lux("JScript time-out: the script ran longer than 10000 ms")),
                  Done("runjscript"), Set("r", "next"), Done("runjscript")}}});
}

TEST(ScriptWatchdog, PausedTimeIsNotSpent) {
  using namespace std::chrono_literals;
  std::atomic<bool> fired = false;
  // A 150 ms budget whose callback records that it ran.
  lf::system::text::ScriptWatchdog watchdog(150ms, [&] { fired = true; });
  watchdog.Pause();
  // The pause lasts twice the budget, so the callback would already have fired had paused time
  // counted.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fired);
  watchdog.Resume();
  // Once resumed, the remaining budget runs out and the callback fires.
  EXPECT_TRUE(lf::testing::Eventually([&] { return fired.load(); }));
  EXPECT_TRUE(watchdog.TimedOut());
}

}  // namespace
