// The interpreter by tables of scripts: each runs a function of a script and compares the text
// of its value, or of the error it ends with.
#include <gtest/gtest.h>

#include <deque>

#include "script/vbscript/dates.h"
#include "script/vbscript/unicode.h"
#include "script/vbscript/vbscript.h"

namespace lf::vbscript {
namespace {

// Boxes are logged and answered from a queue; the clock stands at 15 January 2024 15:04:05.
class TestHost : public Host {
 public:
  int MessageBox(const std::u16string& prompt, int buttons, const std::u16string& title) override {
    log.push_back("MsgBox " + ToUtf8(title) + ": " + ToUtf8(prompt) + " [" + std::to_string(buttons) + "]");
    if (answers.empty()) return 1;
    const int answer = std::stoi(answers.front());
    answers.pop_front();
    return answer;
  }
  std::optional<std::u16string> InputBox(const std::u16string& prompt, const std::u16string& title,
                                         const std::u16string& initial) override {
    log.push_back("InputBox " + ToUtf8(title) + ": " + ToUtf8(prompt) + " [" + ToUtf8(initial) + "]");
    if (answers.empty()) return initial;
    const std::string answer = answers.front();
    answers.pop_front();
    if (answer == "<cancel>") return std::nullopt;
    return FromUtf8(answer);
  }
  double Now() override { return JoinDateTime(DateFromParts(2024, 1, 15), TimeFromParts(15, 4, 5)); }
  bool Interrupted() override { return interrupted; }

  std::deque<std::string> answers;
  std::vector<std::string> log;
  bool interrupted = false;
};

struct ScriptCase {
  const char* script;
  std::string expected;  // the value's text, or "error: " and the message
  std::vector<std::string> parameters = {};
};

std::string Run(const std::string& script, const std::vector<std::string>& parameters, TestHost& host,
                const Limits& limits = {}) {
  try {
    return RunFunction(script, "f", parameters, host, limits);
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

void RunTable(const std::vector<ScriptCase>& cases) {
  for (const ScriptCase& c : cases) {
    TestHost host;
    EXPECT_EQ(Run(c.script, c.parameters, host), c.expected) << c.script;
  }
}

TEST(VBScript, Expressions) {
  RunTable({
      {"Function f(a, b)\n f = a + b\nEnd Function", "12", {"1", "2"}},
      {"Function f(a, b)\n f = a + 0 + b\nEnd Function", "3", {"1", "2"}},
      {"Function f(a, b)\n f = a & b\nEnd Function", "12", {"1", "2"}},
      {"Function f()\n f = 1 + \"2\"\nEnd Function", "3"},
      {"Function f()\n f = 0.1 + 0.2\nEnd Function", "0.3"},
      {"Function f()\n f = 1 / 3\nEnd Function", "0.333333333333333"},
      {"Function f()\n f = 7 \\ 2 & \" \" & -7 \\ 2 & \" \" & 7.5 \\ 2\nEnd Function", "3 -3 4"},
      {"Function f()\n f = 7 Mod 3 & \" \" & -7 Mod 3 & \" \" & 5.5 Mod 3\nEnd Function", "1 -1 0"},
      {"Function f()\n f = 2 ^ 10 & \" \" & -2 ^ 2 & \" \" & 2 ^ -1 & \" \" & 2 ^ 3 ^ 2\nEnd Function",
       "1024 -4 0.5 64"},
      {"Function f()\n f = 1 + 2 * 3 - 4 / 2\nEnd Function", "5"},
      {"Function f()\n f = 32767 + 1\nEnd Function", "32768"},
      {"Function f()\n f = TypeName(32767 + 1) & TypeName(2147483647 + 1) & TypeName(1 + 1)\nEnd Function",
       "LongDoubleInteger"},
      {"Function f()\n f = 1E+21\nEnd Function", "1E+21"},
      {"Function f()\n f = 0.00001\nEnd Function", "1E-05"},
      {"Function f()\n f = 123456789012345\nEnd Function", "123456789012345"},
      {"Function f()\n f = &HFF & \" \" & &HFFFF & \" \" & &H10000 & \" \" & &HFFFFFFFF\nEnd Function", "255 -1 65536 -1"},
      {"Function f()\n f = (1 = 1) & \" \" & (1 > 2)\nEnd Function", "True False"},
      {"Function f()\n f = True + True\nEnd Function", "-2"},
      {"Function f()\n f = (Not 0) & \" \" & (5 And 3) & \" \" & (5 Or 3) & \" \" & (5 Xor 3)\nEnd Function",
       "-1 1 7 6"},
      {"Function f()\n f = Not True Or False\nEnd Function", "False"},
      {"Function f()\n f = Null & \"x\"\nEnd Function", "x"},
      {"Function f()\n f = IsNull(Null + 1) & IsNull(Null = Null)\nEnd Function", "TrueTrue"},
      {"Function f()\n f = \"abc\" < \"abd\"\nEnd Function", "True"},
      {"Function f()\n f = \"B\" < \"a\"\nEnd Function", "True"},
      // A number written in the script converts a string; between variables a number is less.
      {"Function f(a)\n f = (a = 1) & (a = \"1\") & (a > 0)\nEnd Function", "TrueTrueTrue", {"1"}},
      {"Function f(a)\n Dim n: n = 10\n f = (a < n)\nEnd Function", "False", {"9"}},
      {"Function f(a)\n f = (CInt(a) < 10)\nEnd Function", "True", {"9"}},
      {"Function f()\n f = (Empty = 0) & (Empty = \"\")\nEnd Function", "TrueTrue"},
      {"Function f()\n f = 1 / 0\nEnd Function", "error: VBScript runtime error 11 in line 2: Division by zero"},
      {"Function f()\n f = 0 / 0\nEnd Function", "error: VBScript runtime error 6 in line 2: Overflow"},
      {"Function f()\n f = 5 \\ 0\nEnd Function", "error: VBScript runtime error 11 in line 2: Division by zero"},
      {"Function f()\n f = \"a\" * 2\nEnd Function", "error: VBScript runtime error 13 in line 2: Type mismatch"},
      {"Function f()\n f = \"a\" + 2\nEnd Function", "error: VBScript runtime error 13 in line 2: Type mismatch"},
      {"Function f()\n f = CInt(40000)\nEnd Function", "error: VBScript runtime error 6 in line 2: Overflow"},
      {"Function f()\n f = (-1) ^ 0.5\nEnd Function",
       "error: VBScript runtime error 5 in line 2: Invalid procedure call or argument"},
  });
}

}  // namespace
}  // namespace lf::vbscript
