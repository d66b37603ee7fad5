// lumenforge.runvbscript through the console: a table of scripts with what they write or the
// error box they end with, their boxes as dialog events, and the time-out of an endless script.
#include <gtest/gtest.h>

#include "sandbox.h"

namespace {

using namespace lf::testing;

// The call's arguments: the variable s holding the script, the function name F, five parameter
// values, and r for the result; the same line serves every case, including scripts whose F takes
// fewer parameters.
const std::string kArgs = R"(s,"F","1","2","3","4","5",r)";

struct ScriptCase {
  const char* what;
  std::string script;
  std::vector<std::string> events;  // after the script is set and the call made, before "done"
  // Answers for the dialogs the script opens, sent before the call; an empty list sends no answers
  // line at all.
  std::vector<std::string> answers = {};
};

TEST(VBScriptConsole, ScriptsAndTheirResults) {
  // Worked through: "1" + "2" + "3" joins to "123" because parameters arrive as strings; in the
  // Sub case CInt("1") adds 1 to a base of 10, giving 11; pressing "no" in a Yes/No/Cancel box
  // returns 7, VBScript's vbNo.
  const std::vector<ScriptCase> cases = {
      {"parameters are strings, so + joins them",
       "Function F(a, b, c, d, e)\r\n F = a + b + c\r\nEnd Function",
       {Set("r", "123")}},
      {"a function that returns nothing writes the empty string",
       "Function F(a, b, c, d, e)\nEnd Function",
       {Set("r", "")}},
      {"CR line ends from a text field, global code, a Sub and fewer parameters",
       "Dim base\rbase = 10\rSub Add(n)\r base = base + n\rEnd Sub\rFunction f(a)\r Add CInt(a)\r f = base\rEnd "
       "Function",
       {Set("r", "11")}},
      {"each call starts afresh", "counter = counter + 1\nFunction F(a)\n F = counter\nEnd Function", {Set("r", "1")}},
      {"Boolean and Double results as variant text",
       "Function F(a)\n F = (a = 1) & \" \" & 1 / 4\nEnd Function",
       {Set("r", "True 0.25")}},
      {"a compilation error",
       "Function F(a)\n F = (1\nEnd Function",
       {Error("runvbscript", kArgs, Lux("VBScript compilation error 1006 in line 2: Expected ')'"))}},
      {"a function the script does not define",
       "Function G()\nEnd Function",
       {Error("runvbscript", kArgs, Lux("VBScript runtime error 35: Sub or Function not defined: 'F'"))}},
      {"CreateObject has no components",
       "Function F(a)\n Set_ = CreateObject(\"WScript.Shell\")\nEnd Function",
       {Error("runvbscript", kArgs,
              Lux("VBScript runtime error 429 in line 2: ActiveX component can't create object: 'WScript.Shell'"))}},
      {"MsgBox shows a box and returns the button pressed",
       "Function F(a)\n F = MsgBox(\"Really?\", vbYesNoCancel + vbExclamation, \"Ask\")\nEnd Function",
       {Dialog("message", "Ask", "Really?", R"(["yes","no","cancel"])"), Set("r", "7")},
       {"no"}},
      {"InputBox returns what was typed",
       "Function F(a)\n F = \"<\" & InputBox(\"Name?\", \"Who\", \"anon\") & \">\"\nEnd Function",
       {Dialog("prompt", "Who", "Name?", R"(["ok","cancel"])"), Set("r", "<Ann>")},
       {"Ann"}},
  };
  // One sandbox serves every case, so the case expecting 1 from a global counter shows that a
  // script's globals do not outlive its call.
  Sandbox box;
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> input = {Var("s", c.script)};
    if (!c.answers.empty()) input.push_back(Answers(c.answers));
    input.push_back(Call("runvbscript", kArgs));
    std::vector<std::string> expected = c.events;
    expected.push_back(Done("runvbscript"));
    EXPECT_EQ(box.Run(input), expected);
  }
}

TEST(VBScriptConsole, EndlessScriptStopsAtTheTimeOut) {
  Sandbox box;
  // The first script loops forever, so its call ends with the time-out error and writes no r; the
  // second call then writes "next", showing the console still takes commands.
  box.RunCases({{"no result is written; the console goes on",
                 {Var("s", "Function F(a)\n Do\n  n = n + 1\n Loop\nEnd Function"), Call("runvbscript", kArgs),
                  Var("s", "Function F(a)\n F = \"next\"\nEnd Function"), Call("runvbscript", kArgs)},
                 {Error("runvbscript", kArgs, Lux("VBScript time-out: the script ran longer than 10000 ms")),
                  Done("runvbscript"), Set("r", "next"), Done("runvbscript")}}});
}

}  // namespace
