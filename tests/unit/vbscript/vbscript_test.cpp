// The interpreter by tables of scripts: each runs a function of a script and compares the text
// of its value, or of the error it ends with.
#include <gtest/gtest.h>

#include <deque>

#include "script/vbscript/dates.h"
#include "script/vbscript/unicode.h"
#include "script/vbscript/vbscript.h"

namespace lf::script::vbscript {
namespace {

// Boxes are logged and answered from a queue; the clock stands at 15 January 2024 15:04:05.
class TestHost : public Host {
 public:
  // Appends "MsgBox <title>: <prompt> [<buttons>]" to log, then answers with the front of answers
  // read as an integer, so whatever MsgBox returns to the script is what the test queued.
  int MessageBox(const std::u16string& prompt, int buttons, const std::u16string& title) override {
    log.push_back("MsgBox " + script::vbscript::ToUtf8(title) + ": " + script::vbscript::ToUtf8(prompt) + " [" +
                  std::to_string(buttons) + "]");
    // With nothing queued the box answers 1, so scripts that show a box still run in tables that
    // queue no answers.
    if (answers.empty()) return 1;
    // MessageBox and InputBox take from the same queue, so answers must be queued in the order the
    // script opens its boxes, whatever their kind.
    const int answer = std::stoi(answers.front());
    answers.pop_front();
    return answer;
  }
  // Logs "InputBox <title>: <prompt> [<initial>]". An empty queue answers with the initial text,
  // as if the default were accepted. The queued answer "<cancel>" gives no value, which the script
  // sees as Empty: IsEmpty(t) is True in the box test.
  std::optional<std::u16string> InputBox(const std::u16string& prompt, const std::u16string& title,
                                         const std::u16string& initial) override {
    log.push_back("InputBox " + script::vbscript::ToUtf8(title) + ": " + script::vbscript::ToUtf8(prompt) + " [" +
                  script::vbscript::ToUtf8(initial) + "]");
    if (answers.empty()) return initial;
    const std::string answer = answers.front();
    answers.pop_front();
    if (answer == "<cancel>") return std::nullopt;
    return script::vbscript::FromUtf8(answer);
  }
  // Always the same moment, built from separate date and time parts, so Now, Date, Time and every
  // date function give fixed text; the built-in table expects that day to be a Monday, weekday 2.
  double Now() override {
    return script::vbscript::JoinDateTime(script::vbscript::DateFromParts(2024, 1, 15),
                                          script::vbscript::TimeFromParts(15, 4, 5));
  }
  // Reports the flag the test sets; with it set, an endless While loop ends with "VBScript
  // interrupted", so the interpreter asks the host while it loops.
  bool Interrupted() override { return interrupted; }

  // Queued answers for both kinds of box, taken from the front.
  std::deque<std::string> answers;
  // One entry per box shown, in the order shown, compared whole against the expected dialogue.
  std::vector<std::string> log;
  // Starts false; a test that sets it must clear it before reusing the same host for another
  // script.
  bool interrupted = false;
};

// One row of a table: a script that must define f, and the expected text.
struct ScriptCase {
  const char* script;
  std::string expected;  // the value's text, or "error: " and the message
  // Passed to f as strings, so "1" + "2" gives "12" because + joins two strings, while a + 0 + b
  // gives 3 once a number enters the sum.
  std::vector<std::string> parameters = {};
};

// Runs the function named f and returns the text of its value. Any std::exception (a compilation
// error, a runtime error or a stop by the budget) becomes "error: " plus its message, so success
// and failure compare as one string. limits is a default-built Limits unless a test passes its
// own.
std::string RunScript(const std::string& script, const std::vector<std::string>& parameters, TestHost& host,
                      const Limits& limits = {}) {
  try {
    return script::vbscript::RunFunction(script, "f", parameters, host, limits);
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

// Builds a fresh TestHost for every case, so answers, log and the interrupt flag never carry from
// one script to the next; a failing case prints its script.
void RunTable(const std::vector<ScriptCase>& cases) {
  for (const ScriptCase& c : cases) {
    TestHost host;
    EXPECT_EQ(RunScript(c.script, c.parameters, host), c.expected) << c.script;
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
      {"Function f()\n f = &HFF & \" \" & &HFFFF & \" \" & &H10000 & \" \" & &HFFFFFFFF\nEnd Function",
       "255 -1 65536 -1"},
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

TEST(VBScript, StatementsAndLineEnds) {
  // A For loop leaves its counter one step past the end: 10 To 1 Step -3 runs for 10, 7, 4 and 1
  // and leaves i at -2, and 1 To 0 never runs its body yet leaves i at 1. A fractional Step works
  // too: 0 To 1 Step 0.25 runs five times. b = a copies the array, so setting b(0) leaves a(0) at
  // 1.
  RunTable({
      // CR alone, LF alone and CR LF all end lines; _ joins lines; : separates statements.
      {"Function f()\r f = 1 + _\r  2\r End Function", "3"},
      {"Function f()\n Dim a: a = 1: f = a + 1\nEnd Function", "2"},
      {"Function f()\r\n ' comment\r\n Rem another\r\n f = \"x\" ' trailing\r\nEnd Function", "x"},
      {"Dim g\ng = 5\nFunction f()\n f = g * 2\nEnd Function", "10"},
      {"Function F()\n F = \"case\"\nEnd Function", "case"},
      {"Function f(a)\n If a > 5 Then\n  f = \"big\"\n ElseIf a > 2 Then\n  f = \"mid\"\n Else\n  f = \"small\"\n End "
       "If\nEnd Function",
       "mid",
       {"3"}},
      {"Function f(a)\n If a = \"x\" Then f = 1 Else f = 2\nEnd Function", "2", {"y"}},
      {"Function f()\n If True Then f = 1: f = f + 1\nEnd Function", "2"},
      {"Function f(a)\n Select Case a\n  Case \"1\", \"2\"\n   f = \"low\"\n  Case \"3\"\n   f = \"three\"\n  Case "
       "Else\n   f = \"other\"\n End Select\nEnd Function",
       "three",
       {"3"}},
      {"Function f(a)\n Select Case CInt(a)\n  Case 1, 2: f = \"low\"\n  Case Else: f = \"other\"\n End Select\nEnd "
       "Function",
       "low",
       {"2"}},
      {"Function f()\n For i = 1 To 10\n  s = s + i\n Next\n f = s\nEnd Function", "55"},
      {"Function f()\n For i = 10 To 1 Step -3\n  s = s & i & \",\"\n Next\n f = s & i\nEnd Function", "10,7,4,1,-2"},
      {"Function f()\n For i = 0 To 1 Step 0.25\n  n = n + 1\n Next\n f = n\nEnd Function", "5"},
      {"Function f()\n For i = 1 To 0\n  n = 1\n Next\n f = IsEmpty(n) & i\nEnd Function", "True1"},
      {"Function f()\n For Each x In Array(1, \"a\", 2.5)\n  s = s & x & \";\"\n Next\n f = s\nEnd Function",
       "1;a;2.5;"},
      {"Function f()\n Do While n < 5\n  n = n + 1\n Loop\n f = n\nEnd Function", "5"},
      {"Function f()\n Do\n  n = n + 1\n Loop Until n >= 3\n f = n\nEnd Function", "3"},
      {"Function f()\n Do Until False\n  n = n + 1\n  If n = 4 Then Exit Do\n Loop\n f = n\nEnd Function", "4"},
      {"Function f()\n While n < 7\n  n = n + 2\n Wend\n f = n\nEnd Function", "8"},
      {"Function f()\n For i = 1 To 3\n  For j = 1 To 3\n   If j = 2 Then Exit For\n   s = s & i & j & \" \"\n  Next\n "
       "Next\n f = s\nEnd Function",
       "11 21 31 "},
      {"Function f()\n f = \"before\"\n Exit Function\n f = \"after\"\nEnd Function", "before"},
      {"Function f()\n Dim a(2)\n a(0) = \"x\": a(2) = \"z\"\n f = a(0) & a(1) & a(2) & UBound(a)\nEnd Function",
       "xz2"},
      {"Function f()\n Dim a(1, 2)\n a(1, 2) = 7\n f = a(1, 2) & UBound(a, 2)\nEnd Function", "72"},
      {"Function f()\n Dim a()\n ReDim a(1)\n a(1) = \"k\"\n ReDim Preserve a(3)\n a(3) = \"m\"\n f = a(1) & a(3) & "
       "UBound(a)\nEnd Function",
       "km3"},
      {"Function f()\n ReDim a(2)\n a(0) = 1\n b = a\n b(0) = 2\n f = a(0) & b(0)\nEnd Function", "12"},
      {"Function f()\n Const Greeting = \"hi\", N = 3\n f = Greeting & N\nEnd Function", "hi3"},
      {"Const Top = 1\nFunction f()\n Top = 2\nEnd Function",
       "error: VBScript runtime error 501 in line 3: Illegal assignment: 'Top'"},
      {"Function f()\n Dim a(2)\n f = a(3)\nEnd Function",
       "error: VBScript runtime error 9 in line 3: Subscript out of range"},
      {"Function f()\n Dim a(2)\n ReDim a(5)\nEnd Function",
       "error: VBScript runtime error 10 in line 3: This array is fixed or temporarily locked"},
      {"Option Explicit\nFunction f()\n Dim a\n a = 1\n b = 2\nEnd Function",
       "error: VBScript runtime error 500 in line 5: Variable is undefined: 'b'"},
      {"Function f()\nEnd Function", ""},
      {"Sub f()\n x = 1\nEnd Sub", ""},
  });
}

TEST(VBScript, Procedures) {
  // Bump x and Call Bump(x) each pass x itself, while Bump (x) passes the value of the expression
  // in parentheses, so x goes 1, 2, 3 and stays 3. A variable first assigned inside a procedure
  // belongs to it: Change sets its own x, and f still returns 5. An unknown name used as a value
  // gives error 13, the same name called as a statement gives error 35, and a script without f
  // fails with no line.
  RunTable({
      {"Function Twice(n)\n Twice = n * 2\nEnd Function\nFunction f()\n f = Twice(21)\nEnd Function", "42"},
      {"Function Fact(n)\n If n <= 1 Then\n  Fact = 1\n Else\n  Fact = n * Fact(n - 1)\n End If\nEnd "
       "Function\nFunction f()\n f = Fact(10)\nEnd Function",
       "3628800"},
      // Parameters are passed by reference unless ByVal or in parentheses of their own.
      {"Sub Bump(n)\n n = n + 1\nEnd Sub\nFunction f()\n x = 1\n Bump x\n Call Bump(x)\n Bump (x)\n f = x\nEnd "
       "Function",
       "3"},
      {"Sub Bump(ByVal n)\n n = n + 1\nEnd Sub\nFunction f()\n x = 1\n Bump x\n f = x\nEnd Function", "1"},
      {"Sub Fill(a)\n ReDim a(1)\n a(1) = \"y\"\nEnd Sub\nFunction f()\n Fill arr\n f = arr(1)\nEnd Function", "y"},
      {"Dim total\nSub Add(n)\n total = total + n\nEnd Sub\nFunction f()\n Add 2: Add 3\n f = total\nEnd Function",
       "5"},
      {"Function f()\n x = 5\n Change\n f = x\nEnd Function\nSub Change()\n x = 9\nEnd Sub", "5"},
      {"Function Deep(n)\n Deep = Deep(n + 1)\nEnd Function\nFunction f()\n f = Deep(1)\nEnd Function",
       "error: VBScript runtime error 28 in line 2: Out of stack space"},
      {"Sub s(a, b)\nEnd Sub\nFunction f()\n s(1, 2)\nEnd Function",
       "error: VBScript compilation error 1044 in line 4: Cannot use parentheses when calling a Sub"},
      {"Function g(a)\nEnd Function\nFunction f()\n f = g(1, 2)\nEnd Function",
       "error: VBScript runtime error 450 in line 4: Wrong number of arguments or invalid property assignment: 'g'"},
      {"Function f()\n f = Missing(1)\nEnd Function",
       "error: VBScript runtime error 13 in line 2: Type mismatch: 'Missing'"},
      {"Function f()\n Missing 1\nEnd Function",
       "error: VBScript runtime error 35 in line 2: Sub or Function not defined: 'Missing'"},
      {"Function g()\nEnd Function", "error: VBScript runtime error 35: Sub or Function not defined: 'f'"},
      // The function takes as many of the five parameters as it declares.
      {"Function f(a, b, c, d, e)\n f = a & b & c & d & e\nEnd Function", "12345", {"1", "2", "3", "4", "5"}},
      {"Function f(a)\n f = a\nEnd Function", "1", {"1", "2", "3", "4", "5"}},
      {"Function f(a, b, c, d, e, g)\n f = IsEmpty(g)\nEnd Function", "True", {"1", "2", "3", "4", "5"}},
  });
}

TEST(VBScript, CompilationErrors) {
  // Errors found before anything runs carry the compilation error's code and script line. Each
  // unsupported keyword (Class, Set, Execute) gives error 1002 naming it, and a _ that is not at
  // the end of a line is an invalid character.
  RunTable({
      {"Function f(\n", "error: VBScript compilation error 1010 in line 1: Expected identifier"},
      {"Function f()\n f = \"open\nEnd Function",
       "error: VBScript compilation error 1033 in line 2: Unterminated string constant"},
      {"Function f()\n If 1 Then\n  f = 2\nEnd Function",
       "error: VBScript compilation error 1012 in line 4: Expected 'If'"},
      {"Function f()\n For i = 1 To 2\n Loop\nEnd Function",
       "error: VBScript compilation error 1020 in line 3: Expected 'Next'"},
      {"Function f()\n f = 1 +\nEnd Function", "error: VBScript compilation error 1023 in line 2: Expected expression"},
      {"Function f()\n f = 1 $ 2\nEnd Function", "error: VBScript compilation error 1032 in line 2: Invalid character"},
      {"Function f()\n Exit Do\nEnd Function",
       "error: VBScript compilation error 1039 in line 2: Invalid 'exit' statement"},
      {"Function f()\nEnd Function\nFunction f()\nEnd Function",
       "error: VBScript compilation error 1041 in line 3: Name redefined"},
      {"Class Thing\nEnd Class",
       "error: VBScript compilation error 1002 in line 1: Syntax error: 'Class' is not supported"},
      {"Function f()\n Set x = Nothing\nEnd Function",
       "error: VBScript compilation error 1002 in line 2: Syntax error: 'Set' is not supported"},
      {"Function f()\n Execute \"x = 1\"\nEnd Function",
       "error: VBScript compilation error 1002 in line 2: Syntax error: 'Execute' is not supported"},
      {"Function f()\n f = \"a\" _ \"b\"\nEnd Function",
       "error: VBScript compilation error 1032 in line 2: Invalid character"},
  });
}

TEST(VBScript, NestingBeyondTheParserDepthIsAnError) {
  // One host serves every run here; none of these scripts opens a box or needs the interrupt flag.
  TestHost host;
  // 5000 nested parentheses pass the parser's depth bound, which is reported as compilation error
  // 1001 on the expression's line.
  const std::string deep =
      "Function f()\n f = " + std::string(5000, '(') + "1" + std::string(5000, ')') + "\nEnd Function";
  EXPECT_EQ(RunScript(deep, {}, host), "error: VBScript compilation error 1001 in line 2: Out of memory");
  std::string ifs = "Function f()\n";
  // 1000 nested If blocks with no End If. Only the first 35 characters are compared, so any
  // compilation error counts, whichever trips first: the depth bound or the missing End If.
  for (int i = 0; i < 1000; ++i) ifs += "If 1 Then\n";
  EXPECT_EQ(RunScript(ifs, {}, host).substr(0, 35), "error: VBScript compilation error 1");
  std::string chain = "Function f()\n f = 1";
  // A flat chain of 100000 additions is expected to give the same error as the deep brackets, so
  // long operator chains also count against the bound.
  for (int i = 0; i < 100000; ++i) chain += " + 1";
  EXPECT_EQ(RunScript(chain + "\nEnd Function", {}, host),
            "error: VBScript compilation error 1001 in line 2: Out of memory");
  // A chain within the bound whose deepest leaf recurses, with no limit on calls: the
  // evaluator's share of the stack runs out instead of the stack.
  std::string deepCall = "Function D(n)\n D = D(n + 1)";
  // 900 concatenations keep each call's expression within the parser bound while making every
  // level of D deep to evaluate.
  for (int i = 0; i < 900; ++i) deepCall += " & \"\"";
  deepCall += "\nEnd Function\nFunction f()\n f = D(1)\nEnd Function";
  script::vbscript::Limits unlimitedCalls;
  // 2^30 calls, so the call-depth limit cannot fire first and error 28 must come from the
  // evaluator's share of the stack.
  unlimitedCalls.maxCallDepth = 1 << 30;
  EXPECT_EQ(RunScript(deepCall, {}, host, unlimitedCalls),
            "error: VBScript runtime error 28 in line 2: Out of stack space");
}

// Builds "Function f()\n f = <expression>\nEnd Function".
std::string Returning(const std::string& expression) { return "Function f()\n f = " + expression + "\nEnd Function"; }

// FormatNumber rounds to two places by default and groups thousands with commas. A third argument
// of 0 drops the leading zero (.3), a fourth of -1 puts negatives in parentheses, and a fifth of 0
// turns grouping off. Hex(-1) is FFFF because -1 is a 16-bit Integer. When f returns an array, the
// run fails with error 13 and no line, since the array has no text; Null becomes empty text.
TEST(VBScript, BuiltInFunctions) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Len(\"h\xC3\xA9llo\") & Len(\"\xF0\x9F\x98\x80\") & Len(123)", "523"},
      {"Left(\"hello\", 2) & \"|\" & Right(\"hello\", 3) & \"|\" & Left(\"hi\", 9)", "he|llo|hi"},
      {"Mid(\"hello\", 2, 3) & \"|\" & Mid(\"hello\", 4) & \"|\" & Mid(\"hello\", 9) & \"|\"", "ell|lo||"},
      {"InStr(\"hello\", \"l\") & InStr(4, \"hello\", \"l\") & InStr(\"hello\", \"LO\") & InStr(1, \"hello\", \"LO\", "
       "1)",
       "3404"},
      {"InStr(\"abc\", \"\") & InStrRev(\"hello\", \"l\") & InStrRev(\"hello\", \"l\", 3) & InStrRev(\"hello\", \"z\")",
       "1430"},
      {"Replace(\"AbA\", \"a\", \"b\") & \"|\" & Replace(\"AbA\", \"a\", \"b\", 1, -1, 1) & \"|\" & Replace(\"abc\", "
       "\"\", \"x\")",
       "AbA|bbb|abc"},
      {"Replace(\"aaaa\", \"a\", \"b\", 2, 2)", "bba"},
      {"UCase(\"\xC3\xA4"
       "bc\") & LCase(\"\xC3\x84"
       "BC\")",
       "\xC3\x84"
       "BC\xC3\xA4"
       "bc"},
      {"\"[\" & Trim(\"  a b  \") & \"][\" & LTrim(\" x \") & \"][\" & RTrim(\" x \") & \"]\"", "[a b][x ][ x]"},
      {"Join(Split(\"a,b,,c\", \",\"), \"-\") & \"|\" & UBound(Split(\"\", \",\")) & \"|\" & Join(Split(\"a b c\", \" "
       "\", 2), \"+\")",
       "a-b--c|-1|a+b c"},
      {"Join(Array(1, 2, 3))", "1 2 3"},
      {"Split(\"a b c\")(1) & Array(Array(7, 8))(0)(1)", "b8"},
      {"UBound(Array()) & \" \" & LBound(Array(1))", "-1 0"},
      {"CStr(1.5) & CStr(True) & CStr(Empty) & \"|\"", "1.5True|"},
      {"CInt(\"12\") + CInt(2.5) + CInt(3.5)", "18"},
      {"CLng(\"2147483647\") & \" \" & CDbl(\"1.25\") * 2 & \" \" & CBool(\"true\") & CBool(0)",
       "2147483647 2.5 TrueFalse"},
      {"Int(-2.5) & \" \" & Fix(-2.5) & \" \" & Int(2.9)", "-3 -2 2"},
      {"Round(2.5) & \" \" & Round(3.5) & \" \" & Round(-2.5) & \" \" & Round(2.675, 2) & \" \" & Round(1.005, 2)",
       "2 4 -2 2.68 1"},
      {"IsNumeric(\"12.5\") & IsNumeric(\" 3 \") & IsNumeric(\"1e3\") & IsNumeric(\"abc\") & IsNumeric(\"\") & "
       "IsNumeric(Empty)",
       "TrueTrueTrueFalseFalseTrue"},
      {"IsEmpty(x) & IsEmpty(\"\") & IsNull(Null) & IsArray(Array())", "TrueFalseTrueTrue"},
      {"Now", "1/15/2024 3:04:05 PM"},
      {"Date & \"|\" & Time", "1/15/2024|3:04:05 PM"},
      {"Year(Now) & \"-\" & Month(Now) & \"-\" & Day(Now) & \" \" & Hour(Now) & \":\" & Minute(Now) & \":\" & "
       "Second(Now)",
       "2024-1-15 15:4:5"},
      {"Weekday(Now) & WeekdayName(Weekday(Now)) & MonthName(1, True)", "2MondayJan"},
      {"DateAdd(\"m\", 1, \"1/31/2024\") & \"|\" & DateAdd(\"d\", -15, Date) & \"|\" & DateAdd(\"h\", 9, Now)",
       "2/29/2024|12/31/2023|1/16/2024 12:04:05 AM"},
      {"DateAdd(\"yyyy\", 1, \"2/29/2024\") & \"|\" & DateDiff(\"d\", \"1/1/2024\", Date) & \"|\" & DateSerial(2024, "
       "14, 1)",
       "2/28/2025|14|2/1/2025"},
      {"DateAdd(\"x\", 1, Now)", "error: VBScript runtime error 5 in line 2: Invalid procedure call or argument"},
      {"FormatNumber(1234.567) & \"|\" & FormatNumber(0.5, 0) & \"|\" & FormatNumber(-1234.5, 1) & \"|\" & "
       "FormatNumber(2.675, 2)",
       "1,234.57|1|-1,234.5|2.68"},
      {"FormatNumber(0.25, 1, 0) & \"|\" & FormatNumber(-3, 0, -1, -1) & \"|\" & FormatNumber(1234567, 0, -1, 0, 0)",
       ".3|(3)|1234567"},
      {"Chr(65) & Asc(\"a\") & AscW(\"\xE2\x82\xAC\") & Asc(Chr(128)) & Hex(255) & Hex(-1) & Oct(8)",
       "A978364128FFFFFF10"},
      {"StrComp(\"a\", \"B\") & StrComp(\"a\", \"A\", 1) & Space(2) & String(3, \"x\") & StrReverse(\"abc\")",
       "10  xxxcba"},
      {"Abs(-3) & Sgn(-2) & Sqr(16)", "3-14"},
      {"VarType(\"\") & \" \" & VarType(1) & \" \" & TypeName(Array()) & \" \" & TypeName(Now)", "8 2 Variant() Date"},
      {"vbCrLf = Chr(13) & Chr(10)", "True"},
      {"Left(\"abc\", -1)", "error: VBScript runtime error 5 in line 2: Invalid procedure call or argument"},
      {"UBound(\"x\")", "error: VBScript runtime error 13 in line 2: Type mismatch"},
      {"Mid(\"abc\", 0)", "error: VBScript runtime error 5 in line 2: Invalid procedure call or argument"},
      {"Len()",
       "error: VBScript runtime error 450 in line 2: Wrong number of arguments or invalid property assignment: 'len'"},
      {"CreateObject(\"Scripting.FileSystemObject\")",
       "error: VBScript runtime error 429 in line 2: ActiveX component can't create object: "
       "'Scripting.FileSystemObject'"},
      {"Eval(\"1 + 1\")",
       "error: VBScript runtime error 5 in line 2: Invalid procedure call or argument: 'Eval' is not supported"},
      {"Array(1, 2)", "error: VBScript runtime error 13: Type mismatch"},
      {"Null", ""},
  };
  // A fresh host for each expression; Now, Date and Time read its fixed clock.
  for (const auto& [expression, expected] : cases) {
    TestHost host;
    EXPECT_EQ(RunScript(Returning(expression), {}, host), expected) << expression;
  }
}

TEST(VBScript, OnErrorAndErr) {
  // Err.Raise keeps the number and description given, but Err.Source reads "VBScript runtime
  // error" even when a source is passed; Raise with a known number and no description takes that
  // number's standard text. Under Resume Next a failing statement is skipped and the next one
  // runs, so n = n + 1 still runs three times. After On Error GoTo 0, the next error ends the
  // script with its own line.
  RunTable({
      {"Function f()\n On Error Resume Next\n x = 1 / 0\n f = Err.Number & \" \" & Err.Description\nEnd Function",
       "11 Division by zero"},
      {"Function f()\n On Error Resume Next\n x = 1 / 0\n y = 2\n f = y & Err.Number\n Err.Clear\n f = f & "
       "Err.Number\nEnd Function",
       "2110"},
      {"Function f()\n On Error Resume Next\n Err.Raise 1234, \"me\", \"custom\"\n f = Err.Number & Err.Description & "
       "Err.Source\nEnd Function",
       "1234customVBScript runtime error"},
      {"Function f()\n On Error Resume Next\n Err.Raise 9\n f = Err.Description\nEnd Function",
       "Subscript out of range"},
      {"Function f()\n Err.Raise 5000, , \"mine\"\nEnd Function", "error: VBScript runtime error 5000 in line 2: mine"},
      // An error in a procedure without a handler goes on in the caller after the call.
      {"Sub Fails()\n x = 1 / 0\n Marker = \"not reached\"\nEnd Sub\nFunction f()\n On Error Resume Next\n Fails\n f = "
       "\"after \" & Err.Number\nEnd Function",
       "after 11"},
      {"Function f()\n On Error Resume Next\n x = 1 / 0\n On Error GoTo 0\n f = Err.Number\n y = 1 / 0\nEnd Function",
       "error: VBScript runtime error 11 in line 6: Division by zero"},
      {"Function f()\n On Error Resume Next\n x = CreateObject(\"Word.Application\")\n f = Err.Number\nEnd Function",
       "429"},
      {"Function f()\n On Error Resume Next\n For i = 1 To 3\n  x = 1 / 0\n  n = n + 1\n Next\n f = n\nEnd Function",
       "3"},
  });
}

TEST(VBScript, MessageAndInputBoxesGoThroughTheHost) {
  // Three answers, used in order: 7 for MsgBox, "typed" for the first InputBox, and a cancel for
  // the second, which leaves t Empty.
  TestHost host;
  host.answers = {"7", "typed", "<cancel>"};
  const std::string script =
      "Function f()\n"
      " r = MsgBox(\"Save?\", vbYesNo + vbQuestion, \"Title\")\n"
      " s = InputBox(\"Name?\", , \"def\")\n"
      " t = InputBox(\"Again?\")\n"
      " f = r & \"|\" & s & \"|\" & IsEmpty(t)\n"
      "End Function";
  EXPECT_EQ(RunScript(script, {}, host), "7|typed|True");
  // The buttons log as 36, which is vbYesNo (4) plus vbQuestion (32). An InputBox without a title
  // logs the title VBScript, and one without a default logs an empty default.
  EXPECT_EQ(host.log, (std::vector<std::string>{"MsgBox Title: Save? [36]", "InputBox VBScript: Name? [def]",
                                                "InputBox VBScript: Again? []"}));
}

TEST(VBScript, RunawayScriptsEndWithTheBudget) {
  TestHost host;
  script::vbscript::Limits limits;
  // The loop never ends and Resume Next swallows every division error, so only the step budget can
  // stop it. That stop is not a numbered runtime error.
  limits.maxSteps = 100000;
  const std::string endless = "Function f()\n On Error Resume Next\n Do\n  x = 1 / 0\n Loop\nEnd Function";
  EXPECT_EQ(RunScript(endless, {}, host, limits), "error: VBScript stopped: the script ran more than 100000 steps");
  // With default limits, only the host's flag can stop While True.
  host.interrupted = true;
  EXPECT_EQ(RunScript("Function f()\n While True\n Wend\nEnd Function", {}, host), "error: VBScript interrupted");
  // Cleared because the same host serves the remaining runs.
  host.interrupted = false;
  // s doubles on each pass (2, 4, 8 characters and so on) until it passes the string limit, giving
  // error 14 on the doubling line.
  const std::string growing = "Function f()\n s = \"ab\"\n Do\n  s = s & s\n Loop\nEnd Function";
  EXPECT_EQ(RunScript(growing, {}, host), "error: VBScript runtime error 14 in line 4: Out of string space");
  // 100001 by 100001 elements is refused with error 7.
  EXPECT_EQ(RunScript("Function f()\n ReDim a(100000, 100000)\nEnd Function", {}, host),
            "error: VBScript runtime error 7 in line 2: Out of memory");
  // Many large strings or copies of a large array together pass the budget of live memory.
  const std::string manyStrings =
      "Function f()\n s = Space(8000000)\n ReDim a(1000)\n For i = 0 To 1000\n  a(i) = s & i\n Next\nEnd Function";
  // Each a(i) holds a new string of over 8000000 characters, so the live strings together pass the
  // memory budget inside the loop, on the assignment's line.
  EXPECT_EQ(RunScript(manyStrings, {}, host), "error: VBScript runtime error 7 in line 5: Out of memory");
  const std::string manyArrays =
      "Function f()\n ReDim b(4000000)\n ReDim a(100)\n For i = 0 To 100\n  b(0) = i\n  a(i) = b\n Next\nEnd Function";
  EXPECT_EQ(RunScript(manyArrays, {}, host), "error: VBScript runtime error 7 in line 5: Out of memory");
  // One string of the same size fits on its own, so the failures above come from totals, not from
  // any single value.
  EXPECT_EQ(RunScript("Function f()\n s = Space(8000000)\n f = Len(s)\nEnd Function", {}, host), "8000000");
}

}  // namespace
}  // namespace lf::script::vbscript
