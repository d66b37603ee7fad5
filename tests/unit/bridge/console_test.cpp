// The headless bridge console, run as the built `lumenforge bridge` with piped input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"

namespace {

using lf::testing::ConsoleRun;
using lf::testing::RunConsole;

// player stays empty when the real player prints the same lines; PlayerGives supplies the lines
// expected from the real player instead.
struct Case {
  const char* what;
  std::string options;
  std::vector<std::string> input;
  std::vector<std::string> expected;
  lf::testing::PlayerDifference player = {};
};

// The error event for the call below when b is unset: b is field 2 of "\"x\",b,\"y\",r", and \r
// separates the lines of the box text.
const std::string kMissingB =
    R"({"event":"error","text":"Lumenforge Error Handler\r\rFSCommand: lumenforge.other\rParameter(s): \"x\",b,\"y\",r\r)"
    R"(Frame Number: 1\rLUX error: Variable `b` (parameter number: 2) does not exist in the movie, or is null and is )"
    R"(required.\r\rPress IGNORE to continue, or ABORT to end program."})";

TEST(BridgeConsole, AnswersRequestsWithEvents) {
  const std::string callOther = R"({"call":"lumenforge.other","args":"\"x\",b,\"y\",r"})";
  const std::string done = R"({"event":"done","call":"lumenforge.other"})";
  // Abort makes the console print an exit event and leave the last get unanswered; queued answers
  // are used one per box, so a second box after "ignore" takes "abort"; each malformed line gives
  // one error event and reading goes on; setting null or unsetting a variable makes it read back
  // null, and numbers read back as strings.
  const Case cases[] = {
      {"variables that exist", "", {R"({"set":{"b":"hello"}})", callOther}, {done}},
      {"a missing variable", "", {callOther}, {kMissingB, done}},
      {"trapping from the start", "--trap-errors", {callOther}, {done}},
      {"trapping switched by commands",
       "",
       {R"({"call":"lumenforge.traperrors"})", callOther, R"({"call":"lumenforge.showerrors"})", callOther},
       {R"({"event":"done","call":"lumenforge.traperrors"})", done,
        R"({"event":"done","call":"lumenforge.showerrors"})", kMissingB, done}},
      {"abort ends the console",
       "",
       {R"({"answer":["Abort"]})", callOther, R"({"get":"b"})"},
       {kMissingB, done, R"({"event":"exit"})"}},
      {"an ignore answer is used up",
       "",
       {R"({"answer":["ignore","abort"]})", callOther, callOther},
       {kMissingB, done, kMissingB, done, R"({"event":"exit"})"}},
      {"malformed lines do not stop the console",
       "",
       {"not json", "{\"get\":", R"(["get"])", R"({"fetch":"b"})", R"({"args":"x"})", R"({"set":{"b":[1]}})", "",
        R"({"get":"b"})"},
       {R"({"event":"error","text":"malformed request: illegal value at offset 1"})",
        R"({"event":"error","text":"malformed request: unterminated object at offset 7"})",
        R"({"event":"error","text":"bad request: a request is a JSON object"})",
        R"({"event":"error","text":"bad request: unknown request \"fetch\""})",
        R"({"event":"error","text":"bad request: \"args\" belongs to a \"call\""})",
        R"({"event":"error","text":"bad request: the value of \"b\" must be a string, a number, a boolean or null"})",
        R"({"event":"value","name":"b","value":null})"}},
      {"set, unset and get",
       "",
       {R"({"set":{"n":12.5,"t":true,"s":"a\u00e9\"\u0001","gone":"x"}})", R"({"set":{"gone":null},"unset":["t"]})",
        R"({"get":"n"})", R"({"get":"t"})", R"({"get":"_root.s"})", R"({"get":"gone"})"},
       {R"({"event":"value","name":"n","value":"12.5"})", R"({"event":"value","name":"t","value":null})",
        "{\"event\":\"value\",\"name\":\"_root.s\",\"value\":\"a\xC3\xA9\\\"\\u0001\"}",
        R"({"event":"value","name":"gone","value":null})"}},
      {"command-line parameters after --",
       "-- /S second",
       {R"({"call":"LUMENFORGE.CMDPARAMETERS","args":"\"2\",p","get":"p"})"},
       {R"({"event":"setvariable","name":"p","value":"second"})",
        R"({"event":"done","call":"LUMENFORGE.CMDPARAMETERS"})", R"({"event":"value","name":"p","value":"second"})"}},
      {"version shows a message box",
       "",
       {R"({"call":"lumenforge.version"})"},
       {R"({"event":"dialog","kind":"message","caption":"lumenforge","text":"524288","buttons":["ok"]})",
        R"({"event":"done","call":"lumenforge.version"})"},
       lf::testing::PlayerGives(
           "the real player says the version its runtime emulates (32), the headless one version 8",
           {R"({"event":"dialog","kind":"message","caption":"lumenforge","text":"2097152","buttons":["ok"]})",
            R"({"event":"done","call":"lumenforge.version"})"})},
      {"the projector's predefined variables are set",
       "",
       {R"({"get":"lux_windows"})", R"({"get":"lux_programfiles"})"},
       {R"({"event":"value","name":"lux_windows","value":"/usr"})",
        R"({"event":"value","name":"lux_programfiles","value":"/opt"})"}},
      {"unknown commands do nothing, and their done event says so",
       "",
       {R"({"call":"lumenforge.nosuchthing","args":"a,b"})", R"({"call":"other.version"})", R"({"call":"lumenforge."})",
        R"({"call":"LumenForge.TrapErrors"})"},
       {R"({"event":"done","call":"lumenforge.nosuchthing","known":false})",
        R"({"event":"done","call":"other.version","known":false})",
        R"({"event":"done","call":"lumenforge.","known":false})",
        R"({"event":"done","call":"LumenForge.TrapErrors"})"}},
  };
  for (const auto& c : cases) {
    // Cases ruled out for the mode the tests run in are skipped.
    if (!lf::testing::RunsHere(c.player)) continue;
    SCOPED_TRACE(c.what);
    // Each case starts its own console run with piped input, so variables and queued answers never
    // carry over.
    ConsoleRun run = RunConsole(c.input, {.options = c.options});
    EXPECT_EQ(run.exitCode, 0);
    // ExpectedHere gives expected, or the player lines when the real player runs and they were
    // given.
    EXPECT_EQ(run.lines, lf::testing::ExpectedHere(c.expected, c.player));
  }
}

// The calls of one line are one frame of the movie: a command that shows a box lets the calls
// issued after it run first, inside the box's wait; each box takes its answer as it opens.
TEST(BridgeConsole, CallsOfOneFrameRunInsideTheWaitOfABox) {
  using lf::testing::Call;
  using lf::testing::Dialog;
  using lf::testing::Done;
  using lf::testing::Frame;
  using lf::testing::Message;
  using lf::testing::Set;
  // Each pair is a command word and its argument string; cmdparameters puts parameter 1 into p,
  // "/S" under the options below.
  const std::pair<std::string, std::string> prompt = {"prompt", "\"a\""}, other = {"other", "\"x\",b,\"y\",r"},
                                            parameter = {"cmdparameters", "\"1\",p"};
  // In the first case the prompt box's wait runs other, whose error box's wait runs cmdparameters,
  // so the done events come out innermost first; in the third, q2's box opens inside q1's wait and
  // closes first, so r2 (ok, true) is set before r1 (cancel, false).
  lf::testing::RunConsoleCases(
      {{"one frame: the box's wait runs the calls after it, and the error box's wait the one after that",
        {Frame({prompt, other, parameter})},
        {Message("a"), kMissingB, Set("p", "/S"), Done("cmdparameters"), Done("other"), Done("prompt")}},
       {"one call a line: each runs to its end before the next",
        {Call(prompt.first, prompt.second), Call(other.first, other.second), Call(parameter.first, parameter.second)},
        {Message("a"), Done("prompt"), kMissingB, Done("other"), Set("p", "/S"), Done("cmdparameters")}},
       {"the boxes take the queued answers in the order they open",
        {lf::testing::Answers({"cancel", "ok"}),
         Frame({{"prompt_adv", "\"q1\",\"confirm\",r1"}, {"prompt_adv", "\"q2\",\"confirm\",r2"}})},
        {Dialog("confirm", "Confirm", "q1"), Dialog("confirm", "Confirm", "q2"), Set("r2", "true"), Done("prompt_adv"),
         Set("r1", "false"), Done("prompt_adv")}},
       {"a frame without calls, or with a call beside it, is refused",
        {R"({"calls":[]})", R"({"call":"lumenforge.other","calls":[{"call":"lumenforge.other"}]})"},
        {R"({"event":"error","text":"bad request: \"calls\" takes a list of {\"call\": C, \"args\": A}"})",
         R"({"event":"error","text":"bad request: a line holds \"call\" or \"calls\", not both"})"}}},
      {.options = "-- /S"});
}

// A wait can run a command again and again, for state that no event reports.
TEST(BridgeConsole, PolledWaitsEndOnTheirValueOrTheirDeadline) {
  const std::string poll = R"("poll":{"call":"lumenforge.cmdparameters","args":"\"2\",p"})";
  // The first poll sets p to parameter 2, "second", which is the value waited for, so the wait
  // ends without timing out.
  ConsoleRun matched =
      RunConsole({R"({"wait":{"ms":60000,"name":"p","value":"second",)" + poll + "}}"}, {.options = "-- /S second"});
  EXPECT_EQ(matched.lines, (std::vector<std::string>{R"({"event":"setvariable","name":"p","value":"second"})",
                                                     R"({"event":"waited","name":"p","timedout":false})"}));

  // except waits for p to differ from "second", which never happens, so the 300 ms deadline ends
  // it; the number of polls varies, so only the first and last lines are checked.
  ConsoleRun timedOut =
      RunConsole({R"({"wait":{"ms":300,"name":"p","except":"second",)" + poll + "}}"}, {.options = "-- /S second"});
  ASSERT_GE(timedOut.lines.size(), 2u);
  EXPECT_EQ(timedOut.lines.front(), R"({"event":"setvariable","name":"p","value":"second"})");
  EXPECT_EQ(timedOut.lines.back(), R"({"event":"waited","name":"p","timedout":true})");

  // A poll with no name is refused as a bad request before any waiting.
  ConsoleRun nameless = RunConsole({R"({"wait":{"ms":10,)" + poll + "}}"});
  EXPECT_EQ(nameless.lines,
            (std::vector<std::string>{R"({"event":"error","text":"bad request: the poll of a wait is {\"call\": C, )"
                                      R"(\"args\": A} and needs a name"})"}));
}

// A wait for a value the variable already holds ends at once; one for another value waits.
TEST(BridgeConsole, HoldsWaitsLookAtTheValueFirst) {
  // The first wait ends at once because v already holds "x"; the second times out after 10 ms
  // since nothing sets v to "y".
  ConsoleRun run = RunConsole({R"({"set":{"v":"x"}})", R"({"wait":{"ms":60000,"name":"v","holds":"x"}})",
                               R"({"wait":{"ms":10,"name":"v","holds":"y"}})"});
  EXPECT_EQ(run.lines, (std::vector<std::string>{R"({"event":"waited","name":"v","timedout":false})",
                                                 R"({"event":"waited","name":"v","timedout":true})"}));
}

TEST(BridgeConsole, HelpStatusAndUsage) {
  // Skips the test in player mode.
  LF_HEADLESS_ONLY("the command line of the headless console; player mode's is in PlayerModeCommandLine");
  ConsoleRun help = RunConsole({}, {.options = "--help"});
  EXPECT_EQ(help.exitCode, 0);
  ASSERT_FALSE(help.lines.empty());
  // rfind(prefix, 0) == 0 tests whether the line starts with the prefix.
  EXPECT_EQ(help.lines[0].rfind("usage: lumenforge bridge", 0), 0u);

  ConsoleRun status = RunConsole({}, {.options = "--status"});
  EXPECT_EQ(status.exitCode, 0);
  EXPECT_NE(std::find(status.lines.begin(), status.lines.end(), "| Bridge | 6 | 6 |  |"), status.lines.end());

  ConsoleRun usage = RunConsole({}, {.options = "--frobnicate"});
  // An unknown option ends the console with exit status 2.
  EXPECT_EQ(usage.exitCode, 2);
}

// The console's own program; in player mode the projector it packed.
TEST(BridgeConsole, ParameterZeroIsTheExecutablesFullPath) {
  ConsoleRun run = RunConsole({R"({"call":"lumenforge.cmdparameters","args":"\"0\",p"})"});
  ASSERT_EQ(run.lines.size(), 2u);
  // In player mode only a prefix of the path is known; in headless mode the canonical path of the
  // built binary is followed by the closing quote and brace, so the whole value must match.
  const std::string expected =
      lf::testing::PlayerMode()
          ? lf::testing::KeptProjectorFolder() + "/lumenforge-console-"
          : std::filesystem::canonical(std::string(LF_BINARY_DIR) + "/bin/lumenforge").string() + "\"}";
  EXPECT_EQ(run.lines[0].rfind(R"({"event":"setvariable","name":"p","value":")" + expected, 0), 0u) << run.lines[0];
}

TEST(BridgeConsole, PlayerModeCommandLine) {
  ConsoleRun help = RunConsole({}, {.options = "--player --help"});
  EXPECT_EQ(help.exitCode, 0);
  ASSERT_FALSE(help.lines.empty());
  EXPECT_EQ(help.lines[0].rfind("usage: lumenforge bridge", 0), 0u);
  const struct {
    const char* options;
    const char* says;
  } refused[] = {
      {"--player -o x",
       "lumenforge bridge: player mode packs the console's own movie: give no MOVIE, -o or --desktop-file"},
      {"--player movie.swf",
       "lumenforge bridge: player mode packs the console's own movie: give no MOVIE, -o or --desktop-file"},
  };
  for (const auto& r : refused) {
    ConsoleRun run = RunConsole({}, {.options = r.options});
    EXPECT_EQ(run.exitCode, 2) << r.options;
    ASSERT_FALSE(run.lines.empty()) << r.options;
    EXPECT_EQ(run.lines[0].rfind(r.says, 0), 0u) << run.lines[0];
  }
  // The prefix runs in the shell before the console, removing DISPLAY so player mode refuses to
  // start.
  ConsoleRun noDisplay = RunConsole({}, {.options = "--player", .prefix = "unset DISPLAY;"});
  EXPECT_EQ(noDisplay.exitCode, 2);
  EXPECT_EQ(noDisplay.lines, (std::vector<std::string>{"lumenforge bridge: player mode runs a projector on the "
                                                       "display: DISPLAY is not set (run it under Xvfb)"}));
}

}  // namespace
