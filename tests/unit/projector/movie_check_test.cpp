// The report on a movie's commands: grouping by word, unknown words, and the Windows-era findings.
#include "projector/movie_check.h"

#include <gtest/gtest.h>

namespace lf::projector {
namespace {

// Flattens the findings into "kind:text" strings, so one equality compares the kinds, the matched
// text and their order.
std::vector<std::string> Kinds(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& f : projector::FindWindowsAssumptions(text)) out.push_back(f.kind + ":" + f.text);
  return out;
}

TEST(MovieCheck, FindsWhatAWindowsMovieTakesForGranted) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // The cases mark edges. A colon after more than one letter, as in the URL, is not a drive.
  // ".exe" inside "game.exe.txt" is not a program. A brace group whose last part has 11 digits is
  // not a control. COM0, and COM inside longer words, is not a port. "com1:" is reported
  // upper-cased as COM1, and for notepad only the program name is kept, not its argument.
  const Case cases[] = {
      {"c:\\data\\scores.txt", {"drive path:c:\\data\\scores.txt"}},
      {"\"D:/game/save.dat\",r", {"drive path:\"D:/game/save.dat\",r"}},
      {"http://127.0.0.1/a:b", {}},
      {"HKEY_LOCAL_MACHINE\\Software\\Game", {"registry key:HKEY_LOCAL_MACHINE\\Software\\Game"}},
      {"hkcu\\Software", {"registry key:hkcu\\Software"}},
      {"\"notepad.exe readme.txt\",r", {"program:notepad.exe"}},
      {"run setup.BAT", {"program:setup.BAT"}},
      {"my game.exe.txt", {}},
      {"data\\scores.mdb", {"database:scores.mdb"}},
      {"clsid:{8856F961-340A-11D0-A96B-00C04FD705A2}", {"ActiveX control:{8856F961-340A-11D0-A96B-00C04FD705A2}"}},
      {"{8856F961-340A-11D0-A96B-00C04FD705A}", {}},
      {"MSCOMM32.OCX", {"ActiveX control:MSCOMM32.OCX"}},
      {"COM3", {"serial port:COM3"}},
      {"\"com1:\",9600", {"serial port:COM1"}},
      {"www.example.com1 computer COM0 telecom2", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Kinds(c.text), c.expected) << c.text;
  }
}

TEST(MovieCheck, SerialPortsNameTheirDevice) {
  // The device number is one lower than the port number: COM2 names /dev/ttyS1.
  auto found = projector::FindWindowsAssumptions("COM2");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].here.find("/dev/ttyS1"), std::string::npos) << found[0].here;
}

TEST(MovieCheck, NearestWordAndDisplayFamilies) {
  // Each misspelt word resolves to the listed word, and upper-case input comes back in lower case.
  EXPECT_EQ(projector::NearestWord("savetofil"), "savetofile");
  EXPECT_EQ(projector::NearestWord("SETWINDOWTITEL"), "setwindowtitle");
  // The dialog and window families need a display; the file and HTTP families do not.
  EXPECT_TRUE(projector::FamilyNeedsDisplay("Dialogs and prompts"));
  EXPECT_TRUE(projector::FamilyNeedsDisplay("Window and appearance"));
  EXPECT_FALSE(projector::FamilyNeedsDisplay("Files and folders"));
  EXPECT_FALSE(projector::FamilyNeedsDisplay("HTTP client"));
}

// The command name is always marked as read literally. With argsKnown false the arguments count as
// computed, so they are counted apart from the literal strings.
swf::CommandCall Call(std::string command, std::string args, uint32_t frame, bool argsKnown = true) {
  swf::CommandCall c;
  c.command = {std::move(command), true};
  c.arguments = {std::move(args), argsKnown};
  c.frame = frame;
  return c;
}

TEST(MovieCheck, GroupsUsesByWordInIndexOrder) {
  swf::MovieScan scan;
  scan.calls = {Call("lumenforge.SaveToFile", "\"a\",r", 1),
                Call("lumenforge.savetofile", "\"a\",r", 3),
                Call("lumenforge.savetofile", "", 3, false),
                Call("lumenforge.savetofil", "x", 2),
                Call("lumenforge.prompt", "\"?\",a", 1),
                Call("quit", "", 1),
                Call("lumenforge.exit", "", 4)};
  // The predicate says which words are built, here every word except prompt.
  projector::MovieCheck check = projector::CheckMovie(scan, [](std::string_view word) { return word != "prompt"; });
  // Seven calls give four words. The three savetofile spellings fold together, and quit lacks the
  // lumenforge. prefix, so it goes to otherCommands. Listed words come in index order, with the
  // unknown savetofil last here.
  ASSERT_EQ(check.words.size(), 4u);
  EXPECT_EQ(check.words[0].word, "exit");
  const WordUse& save = check.words[1];
  EXPECT_EQ(save.word, "savetofile");
  EXPECT_EQ(save.family, "Files and folders");
  // Uses count every call. Places keep each frame once, and literal arguments keep each distinct
  // string once. The call with computed arguments only raises computedArguments.
  EXPECT_EQ(save.uses, 3);
  EXPECT_EQ(save.places, (std::vector<std::string>{"frame 1", "frame 3"}));
  EXPECT_EQ(save.literalArguments, std::vector<std::string>{"\"a\",r"});
  EXPECT_EQ(save.computedArguments, 1);
  EXPECT_TRUE(save.built);
  EXPECT_FALSE(save.needsDisplay);
  EXPECT_EQ(check.words[2].word, "prompt");
  EXPECT_FALSE(check.words[2].built);
  EXPECT_TRUE(check.words[2].needsDisplay);
  EXPECT_EQ(check.words[3].word, "savetofil");
  EXPECT_FALSE(check.words[3].known());
  EXPECT_EQ(check.words[3].nearest, "savetofile");
  EXPECT_EQ(check.otherCommands, std::vector<std::string>{"quit (1)"});
  // False here because prompt is not built and savetofil is unknown.
  EXPECT_FALSE(check.AllBuilt());
}

TEST(MovieCheck, InsertedControlsAreCheckedAgainstTheList) {
  swf::MovieScan scan;
  scan.calls = {Call("lumenforge.activexinsert", "\"0\",\"0\",\"320\",\"200\",\"Shell.Explorer.2\"", 1),
                Call("lumenforge.activexinsert_per", "\"0\",\"0\",\"50\",\"50\",\"Evil.Control\"", 2),
                Call("lumenforge.activexinsert", "\"0\",\"0\",\"1\",\"1\",name", 3),     // a variable
                Call("lumenforge.activexinsert", "\"0\",\"0\",\"1\",\"1\",\"a\"&b", 3),  // an expression
                Call("lumenforge.activexinsertfromfile", "\"0\",\"0\",\"1\",\"1\",\"doc.pdf\"", 4)};
  auto all = [](std::string_view) { return true; };
  // The lookup answers only for Shell.Explorer.2, so every other class name gets no widget.
  auto lookup = [](const std::string& name) -> std::optional<std::string> {
    if (name == "Shell.Explorer.2") return "QWebEngineView";
    return std::nullopt;
  };
  std::vector<std::string> found;
  for (const Finding& f : CheckMovie(scan, all, lookup).findings) found.push_back(f.text + ": " + f.here);
  // Only calls naming a quoted class are reported. The variable and the expression are skipped,
  // and the activexinsertfromfile call adds no finding.
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "Shell.Explorer.2: made as QWebEngineView",
                "Evil.Control: not on the list of embedded controls: activexinsert answers \"Invalid class string\""}));
  // Without the list the names are still reported.
  EXPECT_EQ(projector::CheckMovie(scan, all).findings.size(), 2u);
}

TEST(MovieCheck, AllBuiltOnlyWhenNothingIsLeftInDoubt) {
  swf::MovieScan scan;
  scan.calls = {Call("lumenforge.exit", "", 1)};
  auto all = [](std::string_view) { return true; };
  EXPECT_TRUE(projector::CheckMovie(scan, all).AllBuilt());
  // A command whose name was not read literally goes into computedNames and keeps AllBuilt false.
  scan.calls.push_back(swf::CommandCall{{"lumenforge.", false}, {"", true}});
  projector::MovieCheck named = projector::CheckMovie(scan, all);
  EXPECT_EQ(named.computedNames, std::vector<std::string>{"lumenforge."});
  EXPECT_FALSE(named.AllBuilt());
  scan.calls.pop_back();
  // ActionScript 3 also withholds AllBuilt, even when every named word is built.
  scan.actionScript3 = true;
  EXPECT_FALSE(projector::CheckMovie(scan, all).AllBuilt());
}

// Literal calls held against the command reference: the count of fields, and literals where a
// strict number is read. Variables and expressions with variables cannot be judged.
TEST(MovieCheck, LiteralArgumentsThatDoNotFitTheirCommand) {
  struct Case {
    const char* word;
    const char* arguments;
    std::vector<std::string> problems;  // "error: ..." or "warning: ...", the text's start
  };
  // In the second case 1 of 5 fields is given, and the missing ones repeat the last field, so x
  // becomes "Shell.Explorer.2", which causes its second error. The comma inside "Hello, world!"
  // still splits it into 2 arguments.
  const Case cases[] = {
      {"activexinsert",
       "\"Shell.Explorer.2\",0,0,400,300",
       {"error: argument 1 (x) must be a whole number, and \"Shell.Explorer.2\" is not one"}},
      {"activexinsert",
       "\"Shell.Explorer.2\"",
       {"error: 5 arguments (x, y, width, height, class name or identifier) expected, 1 given: the missing ones "
        "repeat the last field",
        "error: argument 1 (x) must be a whole number"}},
      {"activexinsert", "\"0\",\"$10\",\" 320\",h,\"Shell.Explorer.2\"", {}},
      {"size", "\"640\"&px,\"4\"&\"80\"", {}},  // a variable joined in; "480" from two literals
      {"size", "\"640px\",\"480\"", {"error: argument 1 (width) must be a whole number, and \"640px\""}},
      {"prompt", "\"Hello, world!\"", {"error: 1 argument (message) expected, 2 given: the rest is ignored"}},
      {"getwindowlist", "", {"error: 1 argument (result) expected, 0 given"}},
      {"maximize", "\"true\"", {"warning: takes no arguments"}},
      {"maximize", "", {}},
      {"exit", "", {}},
      {"exit", "\"ask\"", {}},
      {"exit",
       "\"ask\",\"Quit?\",x",
       {"error: 0 to 2 arguments (mode: \"ask\" to ask first, message of the "
        "question) expected, 3 given"}},
      {"allowscale", "\"false\"", {}},
      {"saveutf8", "a,b,c,d", {}},
      {"CmdParameters", "\"x\",p", {}},  // lenient: any text is a number
      {"savetofil", "\"a\"", {}},        // not a listed word: the unknown word is the finding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.arguments);
    const std::vector<ArgumentProblem> problems = CheckLiteralArguments(c.word, c.arguments);
    ASSERT_EQ(problems.size(), c.problems.size());
    for (size_t i = 0; i < problems.size(); ++i) {
      EXPECT_EQ(problems[i].arguments, c.arguments);
      const std::string text = (problems[i].error ? "error: " : "warning: ") + problems[i].problem;
      // rfind at position 0 is a prefix test, so each expected text needs to give only its start.
      EXPECT_EQ(text.rfind(c.problems[i], 0), 0u) << text;
    }
  }
}

TEST(MovieCheck, ArgumentsFitOnlyWithoutErrors) {
  auto all = [](std::string_view) { return true; };
  swf::MovieScan scan;
  scan.calls = {Call("lumenforge.maximize", "\"now\"", 1), Call("lumenforge.size", "", 2, false)};
  projector::MovieCheck harmless = projector::CheckMovie(scan, all);
  ASSERT_EQ(harmless.words.size(), 2u);
  // maximize with "now" yields a single warning, and ArgumentsFit tolerates warnings; only errors
  // make it false.
  EXPECT_EQ(harmless.words[0].argumentProblems.size(), 1u);
  EXPECT_TRUE(harmless.words[1].argumentProblems.empty()) << "computed arguments are not judged";
  EXPECT_TRUE(harmless.ArgumentsFit());
  scan.calls.push_back(Call("lumenforge.size", "\"640\"", 3));
  scan.calls.push_back(Call("lumenforge.size", "\"640\"", 4));
  projector::MovieCheck wrong = projector::CheckMovie(scan, all);
  // The two "640" calls give one problem, because each distinct argument string is judged once.
  EXPECT_EQ(wrong.words[1].argumentProblems.size(), 1u) << "each distinct argument string once";
  EXPECT_FALSE(wrong.ArgumentsFit());
  // Argument errors leave AllBuilt untouched.
  EXPECT_TRUE(wrong.AllBuilt());
}

}  // namespace
}  // namespace lf::projector
