// The system information and power commands through the console.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/paths.h"
#include "platform/user_folders.h"
#include "projector/settings_record.h"
#include "sandbox.h"

namespace {

using namespace lf::testing;
namespace fs = std::filesystem;

// Builds the event line the console prints when a power command actually acts; the tests below
// expect it only when nothing cancelled the command.
std::string Power(const std::string& action) { return R"({"event":"power","action":")" + action + "\"}"; }
// Input line asking the console to close its window; the window may refuse, so whether kClosed
// follows is what the escape test checks.
const std::string kClose = R"({"close":true})";
const std::string kClosed = R"({"event":"window","visible":false,"closed":true})";

// Runs the console and returns the value every call wrote into `name`, in order.
std::vector<std::string> Results(const Sandbox& box, const std::vector<std::string>& input) {
  std::vector<std::string> values;
  for (const std::string& line : box.Run(input)) {
    // Only lines that Written recognises as a write to the variable r are kept, in output order;
    // done events and every other line are dropped.
    if (const auto written = Written(line); written && written->first == "r") values.push_back(written->second);
  }
  return values;
}

TEST(SystemFacts, ResultsHaveTheirForms) {
  Sandbox box;
  // setenv with overwrite 1 replaces any zone the environment had, so the local time read below
  // matches UTC.
  setenv("TZ", "UTC", 1);
  const auto values = Results(
      box, {Call("getramsize", "r"), Call("getlocaltime", "r"), Call("hdserial", "r"), Call("getipaddress", "r"),
            Call("getcpuspeed", "r"), Call("getosversion", "r"), Call("getcddrive", "r")});
  // Each of the seven calls writes r once, so the indices below follow the call order.
  ASSERT_EQ(values.size(), 7u);
  // At least four digits with no leading zero: 8192 passes, 512 and 0800 fail.
  EXPECT_TRUE(std::regex_match(values[0], std::regex("[1-9][0-9]{3,}"))) << values[0];
  EXPECT_TRUE(std::regex_match(values[1], std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"))) << values[1];
  // Two groups of four uppercase hex digits joined by a hyphen, like 1A2B-3C4D.
  EXPECT_TRUE(std::regex_match(values[2], std::regex("[0-9A-F]{4}-[0-9A-F]{4}"))) << values[2];
  EXPECT_TRUE(std::regex_match(values[3], std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << values[3];
  EXPECT_TRUE(std::regex_match(values[4], std::regex("[1-9][0-9]*"))) << values[4];
  // The OS version is the fixed word "other", and no CD drive gives an empty result.
  EXPECT_EQ(values[5], "other");
  EXPECT_EQ(values[6], "");
}

TEST(SystemFacts, LocalTimeFollowsTheTimeZone) {
  Sandbox box;
  setenv("TZ", "UTC", 1);
  const auto utc = Results(box, {Call("getlocaltime", "r")});
  // In a POSIX TZ string a negative offset lies east of UTC, so XST-5:30 puts local time 5 h 30
  // min ahead.
  setenv("TZ", "XST-5:30", 1);
  const auto shifted = Results(box, {Call("getlocaltime", "r")});
  // UTC is restored before the assertions, because a failing ASSERT returns at once and would
  // leave the shifted zone for later tests.
  setenv("TZ", "UTC", 1);
  ASSERT_EQ(utc.size(), 1u);
  ASSERT_EQ(shifted.size(), 1u);
  // Minutes since midnight from "HH:MM:SS"; the seconds are ignored.
  const auto minutes = [](const std::string& t) { return std::stoi(t.substr(0, 2)) * 60 + std::stoi(t.substr(3, 2)); };
  // Adding a full day before the modulo keeps the result in 0..1439 when the shifted clock has
  // passed midnight: UTC 20:00 is 1200 and shifted 01:30 is 90, so (90 - 1200 + 1440) % 1440 =
  // 330.
  const int difference = (minutes(shifted[0]) - minutes(utc[0]) + 24 * 60) % (24 * 60);
  // One minute of slack, since the two calls may fall on either side of a minute boundary.
  EXPECT_NEAR(difference, 5 * 60 + 30, 1);
}

TEST(SystemFacts, FreeSpaceByDriveNumber) {
  Sandbox box;
  const fs::path driveE = box.Root() / "drive_e";
  fs::create_directories(driveE);
  // Drive E is mapped to a real folder in the sandbox, so number 5 has a place to measure.
  setenv("LUMENFORGE_DRIVE_E", driveE.c_str(), 1);
  const auto values =
      Results(box, {Call("getfreespace", "\"3\",r"), Call("getfreespace", "\"0\",r"), Call("getfreespace", "\"5\",r"),
                    Call("getfreespace", "\"5.9x\",r"), Call("getfreespace", "\"27\",r"),
                    Call("getfreespace", "\"4\",r"), Call("getfreespace", "\"-3\",r")});
  // The mapping is removed straight after the run, before any assertion can return early.
  unsetenv("LUMENFORGE_DRIVE_E");
  ASSERT_EQ(values.size(), 7u);
  // By the messages below, number 4 is D:, so 3 is C: and 5 is the mapped E:; these four must give
  // a positive free space.
  for (int i : {0, 1, 2, 3}) EXPECT_TRUE(std::regex_match(values[i], std::regex("[1-9][0-9]*"))) << i << values[i];
  // "5.9x" is read up to its leading integer, so it measures the same folder as "5".
  EXPECT_EQ(values[3], values[2]) << "lenient: 5.9x is drive 5";
  EXPECT_EQ(values[4], "0") << "no drive 27";
  EXPECT_EQ(values[5], "0") << "D: is not mapped";
  // A negative number is treated like a drive that does not exist.
  EXPECT_EQ(values[6], "0");
}

TEST(SystemFacts, SerialIsTheOneTheMovieWasGiven) {
  Sandbox box;
  // The console must report the same serial the platform layer derives from the drive C folder.
  EXPECT_EQ(Results(box, {Call("hdserial", "r")}),
            std::vector<std::string>{lf::platform::VolumeSerial(lf::platform::DriveCFolder())});
}

TEST(SystemPower, AskIsComparedExactlyAndTheConsoleOnlyReports) {
  Sandbox box;
  // Each case is a name, the input lines and the exact output expected; an answer line is queued
  // before the call whose dialog it answers.
  box.RunCases({
      {"ask and OK",
       {R"({"answer":["ok"]})", Call("shutdown", "\"ask\",\"Shut down now?\"")},
       {Dialog("confirm", "Information", "Shut down now?"), Power("shutdown"), Done("shutdown")}},
      {"ask and Cancel does nothing",
       {R"({"answer":["cancel"]})", Call("restart", "\"ask\",\"Restart?\"")},
       {Dialog("confirm", "Information", "Restart?"), Done("restart")}},
      {"Ask with a capital acts without asking",
       {Call("shutdown", "\"Ask\",\"Shut down now?\"")},
       {Power("shutdown"), Done("shutdown")}},
      {"any other mode acts at once",
       {Call("restart", "\"now\",\"x\""), Call("logoff", "\"\",\"\"")},
       {Power("restart"), Done("restart"), Power("logoff"), Done("logoff")}},
      {"a missing message variable fails before anything happens",
       {Call("logoff", "\"ask\",message")},
       {Error("logoff", "\"ask\",message",
              "Variable `message` (parameter number: 2) does not exist in the movie, or is null and is required."),
        Done("logoff")}},
  });
}

// Line 14 NOKE keeps the window open only after Escape: a power command that acts sets that
// flag, one that was cancelled does not.
TEST(SystemPower, EscapeFlagIsSetOnlyWhenTheCommandActs) {
  Sandbox box;
  std::vector<std::string> record = lf::projector::DefaultSettingsRecord();
  record[14] = "NOKE";
  const fs::path file = box.Root() / "record.txt";
  // Only entry 14 differs from the defaults; the file is written in binary mode so the rendered
  // line ends stay as they are.
  std::ofstream(file, std::ios::binary) << *lf::projector::RenderSettingsRecord(record);
  const std::string option = "--settings '" + file.string() + "'";
  // Calls RunConsole directly so the settings option can be passed; the lines are joined so find
  // can search the whole output at once.
  auto run = [&](const std::vector<std::string>& input) {
    std::string output;
    for (const std::string& line : RunConsole(input, {.options = option}).lines) output += line + "\n";
    return output;
  };
  // Cancel means the shutdown never acts and the flag stays unset, so the close request succeeds
  // and the closed event appears.
  const std::string cancelled = run({R"({"answer":["cancel"]})", Call("shutdown", "\"ask\",\"m\""), kClose});
  EXPECT_NE(cancelled.find(kClosed), std::string::npos) << cancelled;
  // "Ask" acts without a dialog, which sets the flag, so the same close request leaves the window
  // open.
  const std::string acted = run({Call("shutdown", "\"Ask\",\"m\""), kClose});
  EXPECT_EQ(acted.find(kClosed), std::string::npos) << acted;
}

TEST(SystemDevices, TrayAndWallpaper) {
  Sandbox box;
  fs::create_directories(box.Root() / "drive_e");
  setenv("LUMENFORGE_DRIVE_E", (box.Root() / "drive_e").c_str(), 1);
  // Every tray case below ends with this same device error.
  const std::string noDevice =
      Lux("Cannot open CDAUDIO-Device - MCI-Error: The specified device is not open or is not recognized by MCI.");
  box.RunCases({
      {"a mapped folder that is no CD drive",
       {Call("opencdtray", "\"e:\\\"")},
       {Error("opencdtray", "\"e:\\\"", noDevice), Done("opencdtray")}},
      {"an unmapped letter, and a device path is never taken from the argument",
       {Call("closecdtray", "\"q\""), Call("closecdtray", "\"/dev/sr0\"")},
       {Error("closecdtray", "\"q\"", noDevice), Done("closecdtray"), Error("closecdtray", "\"/dev/sr0\"", noDevice),
        Done("closecdtray")}},
      {"the wallpaper path is translated and made absolute",
       {Call("setwallpaper", "\"c:\\Pictures\\sky.jpg\""), Call("setwallpaper_alt", "\"sub/../sea.png\"")},
       {R"({"event":"wallpaper","path":)" + Json((box.DriveC() / "Pictures/sky.jpg").string()) + "}",
        Done("setwallpaper"), R"({"event":"wallpaper","path":)" + Json((box.Work() / "sea.png").string()) + "}",
        Done("setwallpaper_alt")}},
  });
  // Unset so the drive mapping does not reach later tests.
  unsetenv("LUMENFORGE_DRIVE_E");
}

}  // namespace
