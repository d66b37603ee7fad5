// Dispatch, the error guard and the bridge's own commands.
#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge_fixture.h"

namespace lf::bridge::testing {
namespace {

using player::PlayerEvent;

// Names are "lumenforge." plus a registered word, compared without regard to case. A name that
// matches nothing shows no message and no box, and it leaves the argument counter at
// kNoArgumentTaken.
TEST_F(BridgeTest, MatchesCommandNamesWithoutRegardToCase) {
  // Registered with capitals, to show that the registered spelling is folded as well as the called
  // one.
  table.Register("Mixed_Case", [this](CommandContext&) { host.messages.push_back("mixed"); });
  const std::pair<std::string, size_t> cases[] = {
      {"lumenforge.version", 1},
      {"LUMENFORGE.VERSION", 1},
      {"LumenForge.Version", 1},
      {"lumenforge.mixed_case", 1},
      {"LUMENFORGE.MIXED_CASE", 1},
      {"version", 0},  // no prefix
      {"lumenforgeversion", 0},
      {"other.version", 0},
      {"lumenforge.versions", 0},  // unknown word
      {"lumenforge.", 0},
      {"", 0},
      {"lumenforge.exit", 0},  // indexed but not built here: nothing happens
      {"lumenforge.activex_doverb_UIActivate", 0},
  };
  for (const auto& [name, shown] : cases) {
    // Cleared for each case, so the count covers a single call.
    host.messages.clear();
    Call(name, "");
    EXPECT_EQ(host.messages.size(), shown) << name;
    EXPECT_TRUE(host.errorBoxes.empty()) << name;
    EXPECT_EQ(ArgumentCounter(), kNoArgumentTaken) << name;
  }
}

TEST_F(BridgeTest, VersionShowsTheFlashVersionInDecimal) {
  // 6 << 16 is 393216, and the expected text shows the raw value printed as one decimal integer.
  player.SetVersion(6 << 16);
  Call("lumenforge.version", "");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "393216");
}

TEST_F(BridgeTest, ErrorBoxTextIsExact) {
  // GotoFrame(4) shows up in the box as "Frame Number: 5".
  player.GotoFrame(4);
  Call("LumenForge.Other", "\"x\",b,\"y\",r");
  ASSERT_EQ(host.errorBoxes.size(), 1u);
  // Lines are joined with bare carriage returns, and the parameters are echoed exactly as passed,
  // quotes included.
  EXPECT_EQ(host.errorBoxes[0],
            "Lumenforge Error Handler\r\r"
            "FSCommand: LumenForge.Other\r"
            "Parameter(s): \"x\",b,\"y\",r\r"
            "Frame Number: 5\r"
            "LUX error: Variable `b` (parameter number: 2) does not exist in the movie, or is null and is required."
            "\r\r"
            "Press IGNORE to continue, or ABORT to end program.");
  // The default answer to the box does not end the program; AbortAsksTheApplicationToEnd covers
  // the other answer.
  EXPECT_FALSE(host.terminateRequested);
}

// The text form depends on whether an argument was taken before the failure. With none, the
// message is followed by "(No arguments given.)". Once one was taken, it is prefixed with "LUX has
// encountered the following error: ".
TEST_F(BridgeTest, ErrorTextFormsDependOnTheCounter) {
  table.Register("failsfirst", [](CommandContext&) { throw std::runtime_error("Disk not ready"); });
  table.Register("failslater", [](CommandContext& ctx) {
    // Taking argument 2 sets the counter before the throw, which selects the prefixed form.
    ctx.Name(2);
    throw std::runtime_error("Disk not ready");
  });
  table.Register("badnumber", [](CommandContext& ctx) { ctx.StrictInt(1); });
  // Throwing something that is not a std::exception still yields a box, worded "Unknown error".
  table.Register("unknownthrow", [](CommandContext&) { throw 42; });
  const std::pair<std::string, std::string> cases[] = {
      {"failsfirst", "Disk not ready (No arguments given.)"},
      {"failslater", "LUX has encountered the following error: Disk not ready"},
      {"badnumber", "LUX has encountered the following error: '12 ' is not a valid integer value"},
      {"unknownthrow", "Unknown error (No arguments given.)"},
  };
  for (const auto& [word, text] : cases) {
    host.errorBoxes.clear();
    // The first argument "12 " has a trailing space, so StrictInt rejects it in badnumber.
    Call("lumenforge." + word, "\"12 \",b");
    EXPECT_EQ(OnlyErrorText(), text) << word;
  }
}

// Counting boxes: after traperrors, failures add none whatever the case of the name. After
// showerrors they appear again, so the last call makes the second box.
TEST_F(BridgeTest, TrappingSwallowsErrorsUntilShowErrors) {
  const std::pair<std::string, size_t> steps[] = {
      {"lumenforge.other", 1}, {"lumenforge.traperrors", 1}, {"lumenforge.other", 1},
      {"LUMENFORGE.OTHER", 1}, {"lumenforge.showerrors", 1}, {"lumenforge.other", 2},
  };
  for (const auto& [command, boxesSoFar] : steps) {
    Call(command, "missing");
    EXPECT_EQ(host.errorBoxes.size(), boxesSoFar) << command;
  }
}

TEST_F(BridgeTest, AbortAsksTheApplicationToEnd) {
  // Answering kAbort to the box requests termination of the application.
  host.errorBoxAnswer = services::ErrorBoxAnswer::kAbort;
  Call("lumenforge.other", "missing");
  EXPECT_TRUE(host.terminateRequested);
}

TEST_F(BridgeTest, ACommandCutShortByTheEndShowsNoBox) {
  // While the host is ending, a failing command produces no box at all.
  host.ending = true;
  Call("lumenforge.other", "missing");
  EXPECT_TRUE(host.errorBoxes.empty());
}

// Writes made before a failure are kept: "out" holds "written", although argument 2 then fails and
// shows a box.
TEST_F(BridgeTest, NothingOfAFailedCommandIsUndone) {
  table.Register("writesthenfails", [](CommandContext& ctx) {
    ctx.SetResult(1, "written");
    ctx.Value(2);
  });
  Call("lumenforge.writesthenfails", "out,missing");
  EXPECT_EQ(player.Lookup("out"), "written");
  EXPECT_EQ(host.errorBoxes.size(), 1u);
}

TEST_F(BridgeTest, OtherResolvesItsArgumentsAndWritesNothing) {
  // Once b is defined, the arguments that failed in ErrorBoxTextIsExact resolve, and other records
  // no player event even though r is named.
  Define({{"b", "bee"}});
  Call("lumenforge.other", "\"x\",b,\"y\",r");
  EXPECT_TRUE(host.errorBoxes.empty());
  EXPECT_TRUE(player.Events().empty());
}

TEST_F(BridgeTest, SetExitHandlerKeepsTheLabel) {
  Define({{"label", "goodbye"}});
  Call("lumenforge.setexithandler", "label");
  EXPECT_EQ(bridge.ExitHandlerLabel(), "goodbye");
  // An empty literal sets the label to an empty string.
  Call("lumenforge.setexithandler", "\"\"");
  EXPECT_EQ(bridge.ExitHandlerLabel(), "");
  Call("lumenforge.setexithandler", "\"again\"");
  bridge.ClearExitHandler();
  EXPECT_EQ(bridge.ExitHandlerLabel(), "");
}

// The index is read leniently: "1.9" is 1, "x2y" is 2 and an empty string is 0. Index 0 gives the
// program path, while -1, 3 and the value clamped to INT_MAX give "". None of these raise an
// error.
TEST_F(BridgeTest, CmdParametersReadsTheCommandLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"\"0\"", "/opt/game/movie"},
      {"\"1\"", "first"},
      {"\"2\"", "second"},
      {"\"3\"", ""},
      {"\"-1\"", ""},
      {"\"1.9\"", "first"},
      {"\"x2y\"", "second"},
      {"\"\"", "/opt/game/movie"},
      {"\"99999999999\"", ""},
  };
  for (const auto& [index, expected] : cases) {
    Call("lumenforge.cmdparameters", index + ",param");
    EXPECT_EQ(player.Lookup("param"), expected) << index;
  }
  EXPECT_TRUE(host.errorBoxes.empty());
}

TEST_F(BridgeTest, SetResultWritesThroughSetVariable) {
  table.Register("answer", [](CommandContext& ctx) {
    // A boolean result is written as the text "true".
    ctx.SetBoolResult(1, true);
    ctx.SetResult(2, "text");
  });
  // slot is still undefined, so this call writes yes and then fails on argument 2, leaving a
  // single event.
  Call("lumenforge.answer", "yes,\"_root.\"&slot");
  Define({{"slot", "s"}});
  // Now "_root."&slot joins to "_root.s", and Lookup("s") shows that this path reaches the
  // variable s.
  Call("lumenforge.answer", "yes,\"_root.\"&slot");
  ASSERT_EQ(player.Events().size(), 3u);
  EXPECT_EQ(player.Events()[0].name, "yes");
  EXPECT_EQ(player.Events()[0].value, "true");
  EXPECT_EQ(player.Events()[2].name, "_root.s");
  EXPECT_EQ(player.Lookup("s"), "text");
}

// A command that pumps events lets the movie's next command run inside it; both share the
// one argument counter, so the outer command's error may name the wrong argument.
TEST_F(BridgeTest, NestedCommandsShareTheArgumentCounter) {
  std::string nestedCommand = "lumenforge.other";
  std::string nestedArgs = "\"a\",\"b\",\"c\",r";
  table.Register("pumps", [&](CommandContext& ctx) {
    ctx.Value(1);
    bridge.OnCommand(nestedCommand, nestedArgs);
    ctx.Value(3);
  });
  table.Register("pumpsthenfails", [&](CommandContext& ctx) {
    ctx.Value(2);
    bridge.OnCommand(nestedCommand, nestedArgs);
    throw std::runtime_error("Timeout");
  });
  Define({{"a", "1"}});

  // b is never read by pumps, and the nested call's literals all resolve. The one failure is
  // therefore pumps' own argument 3.
  Call("lumenforge.pumps", "a,b,missing");
  EXPECT_EQ(OnlyErrorText(),
            "Variable `missing` (parameter number: 3) does not exist in the movie, or is null and is required.");

  host.errorBoxes.clear();
  // pumpsthenfails took argument 2, but after the nested command the shared counter reads as if no
  // argument was taken, so the "(No arguments given.)" form appears.
  Call("lumenforge.pumpsthenfails", "a,a");
  EXPECT_EQ(OnlyErrorText(), "Timeout (No arguments given.)");

  // An inner failure is reported on its own and the outer command carries on.
  host.errorBoxes.clear();
  // With "gone" undefined, the nested call fails and shows its own box. pumps then reads its
  // argument 3, which is the defined a, and finishes without a second box.
  nestedArgs = "gone";
  Call("lumenforge.pumps", "a,b,a");
  EXPECT_EQ(OnlyErrorText(),
            "Variable `gone` (parameter number: 1) does not exist in the movie, or is null and is required.");
  EXPECT_EQ(ArgumentCounter(), kNoArgumentTaken);
}

TEST_F(BridgeTest, CommandsNeedingADisplaySaySoWithoutOne) {
  table.Register("needsdisplay", [](CommandContext& ctx) {
    ctx.RequireDisplay();
    ctx.SetResult(1, "drawn");
  });
  Call("lumenforge.needsdisplay", "out");
  EXPECT_EQ(player.Lookup("out"), "drawn");
  desktop.hasDisplay = false;
  // Errors are trapped from here on, so the empty errorBoxes check shows that the display report
  // is still made while trapping is on.
  Call("lumenforge.traperrors", "");
  Call("lumenforge.needsdisplay", "out2");
  EXPECT_FALSE(player.Lookup("out2").has_value());
  ASSERT_EQ(host.displayReports.size(), 1u);
  EXPECT_NE(host.displayReports[0].find("lumenforge.needsdisplay"), std::string::npos);
  EXPECT_TRUE(host.errorBoxes.empty());
}

TEST(CommandTable, RejectsAWordRegisteredTwice) {
  CommandTable table;
  table.Register("twice", [](CommandContext&) {});
  // The clash is found without regard to case, and an empty handler is refused in the same way.
  EXPECT_THROW(table.Register("TWICE", [](CommandContext&) {}), std::logic_error);
  EXPECT_THROW(table.Register("empty", CommandHandler()), std::logic_error);
}

}  // namespace
}  // namespace lf::bridge::testing
