#pragma once
// Runs the built `lumenforge bridge` (the headless console) with input lines and collects what it
// writes, one string per line; and spells the lines the tests send (requests) and expect (events),
// all escaped by json.h. With LF_CONSOLE_MODE=player in the environment every console runs in
// player mode (`bridge --player`) on a real projector instead (tests/support/player_mode.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "json.h"
#include "shell.h"
#include "tool.h"

namespace lf::testing {

// How to run the console; every field may be left out.
struct ConsoleOptions {
  std::string options = {};           // after `bridge`, as shell words
  std::filesystem::path folder = {};  // the working folder; empty: the test's own
  std::string prefix = {};            // shell commands run first (limits, traps)
  std::string launcher = {};          // a command the console runs under, given its path and arguments last
  std::string exe = {};               // replaces the built tool
};

struct ConsoleRun {
  int exitCode = -1;               // -1 when the console did not start or ended by a signal
  std::vector<std::string> lines;  // what it wrote to stdout and stderr, without the line ends
};

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Whether the consoles run on a real projector (LF_CONSOLE_MODE=player).
inline bool PlayerMode() {
  const char* mode = std::getenv("LF_CONSOLE_MODE");
  return mode && std::string(mode) == "player";
}

// In player mode, the folder that the kept projector was packed into.
inline std::string KeptProjectorFolder() {
  const char* kept = std::getenv("LUMENFORGE_PLAYER_CONSOLE");
  return kept ? std::string(kept) + ".d" : "";
}

// In player mode, ends the kept projector and waits for it: for a test that checks what processes
// its consoles left behind.
inline void EndKeptProjector() {
  const std::string folder = KeptProjectorFolder();
  if (folder.empty()) return;
  const std::string pidFile = folder.substr(0, folder.size() - 2) + ".pid";
  std::string pid = ReadFile(pidFile);
  pid.erase(std::remove(pid.begin(), pid.end(), '\n'), pid.end());
  if (pid.empty()) return;
  RunShell("kill " + pid + " 2>/dev/null; timeout 120 tail --pid=" + pid + " -f /dev/null");
}

// Runs the console with `input` as its stdin, one line each.
inline ConsoleRun RunConsole(const std::vector<std::string>& input, const ConsoleOptions& how = {}) {
  const std::string exe = how.exe.empty() ? BuiltTool() : how.exe;
  if (!std::filesystem::exists(exe)) {
    ADD_FAILURE() << exe << " is missing: build the lumenforge target first";
    return {};
  }
  const TempDir scratch;
  std::string lines;
  for (const std::string& line : input) lines += line + '\n';
  WriteFile(scratch / "input", lines);
  std::string command = how.folder.empty() ? "" : "cd " + ShellQuote(how.folder.string()) + " && ";
  command += how.prefix + " exec " + how.launcher + " " + ShellQuote(exe) + " bridge " +
             (PlayerMode() ? "--player " : "") + how.options + " < " + ShellQuote(scratch / "input") + " 2>&1";
  const ShellRun run = RunShell(command);
  return {run.exitCode, SplitLines(run.out)};
}

// Where the real projector must answer otherwise than the headless console, and why (the
// screen, the executable, a real dialog). `lines` is what player mode gives instead; a case
// without lines does not run in player mode (it needs what only the headless console has).
struct PlayerDifference {
  const char* why = nullptr;
  std::optional<std::vector<std::string>> lines = std::nullopt;
};
inline PlayerDifference PlayerGives(const char* why, std::vector<std::string> lines) { return {why, std::move(lines)}; }
inline PlayerDifference HeadlessOnly(const char* why) { return {why, std::nullopt}; }
// Reasons shared by many cases: the real window manager places and frames the window.
inline constexpr const char* kWindowManager =
    "the window manager places, frames and limits the real window: its geometry is not the headless model's";
// The reason shared by the cases that place things in a movie area after setting the window's size.
inline constexpr const char* kRealFrame =
    "a real window's frame takes room from the outer size that size sets: the movie area is smaller than in the "
    "headless model, which has no frame";

// A table row: what it shows, the input lines, the output lines expected; where player mode
// differs, how and why.
struct ConsoleCase {
  const char* what;
  std::vector<std::string> input;
  std::vector<std::string> expected;
  PlayerDifference player = {};
};

// Whether a case runs in this mode; the lines it must give there.
inline bool RunsHere(const PlayerDifference& player) { return !PlayerMode() || !player.why || player.lines; }
inline const std::vector<std::string>& ExpectedHere(const std::vector<std::string>& expected,
                                                    const PlayerDifference& player) {
  return PlayerMode() && player.lines ? *player.lines : expected;
}
inline bool RunsHere(const ConsoleCase& c) { return RunsHere(c.player); }
inline const std::vector<std::string>& ExpectedHere(const ConsoleCase& c) { return ExpectedHere(c.expected, c.player); }

// Leaves a whole test out of player mode, saying why: what it needs only the headless console has.
#define LF_HEADLESS_ONLY(why)                   \
  if (::lf::testing::PlayerMode()) {            \
    GTEST_SKIP() << "headless only: " << (why); \
  }

// Runs each case in a console of its own, which must end with exit code 0.
inline void RunConsoleCases(const std::vector<ConsoleCase>& cases, const ConsoleOptions& how = {}) {
  for (const ConsoleCase& c : cases) {
    if (!RunsHere(c)) continue;
    SCOPED_TRACE(c.what);
    const ConsoleRun run = RunConsole(c.input, how);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, ExpectedHere(c));
  }
}

// Lists of lines joined in order.
inline std::vector<std::string> Join(const std::vector<std::vector<std::string>>& parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The variable a setvariable event line writes and its value; nothing for any other line.
inline std::optional<std::pair<std::string, std::string>> Written(const std::string& line) {
  const QJsonObject event = JsonObject(line);
  if (event["event"].toString() != "setvariable") return std::nullopt;
  return std::make_pair(event["name"].toString().toStdString(), event["value"].toString().toStdString());
}

// --- requests ---------------------------------------------------------------------------------

// A call of lumenforge.<word>; `args` is the argument string as the movie passes it.
inline std::string Call(const std::string& word, const std::string& args = "") {
  return R"({"call":"lumenforge.)" + word + R"(","args":)" + Json(args) + "}";
}
// Calls the movie issues in one frame, each lumenforge.<word> with its argument string.
inline std::string Frame(const std::vector<std::pair<std::string, std::string>>& calls) {
  std::string list;
  for (const auto& [word, args] : calls)
    list += (list.empty() ? "" : ",") + (R"({"call":"lumenforge.)" + word + R"(","args":)" + Json(args) + "}");
  return R"({"calls":[)" + list + "]}";
}
// `text` as a literal argument: in double quotes.
inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
// `args` with its single quotes turned into double quotes: 'a','b' reads easier than \"a\",\"b\".
inline std::string DoubleQuotes(std::string args) {
  std::replace(args.begin(), args.end(), '\'', '"');
  return args;
}
// Defines movie variables (an SQL text with commas has to come through one).
inline std::string Vars(const std::vector<std::pair<std::string, std::string>>& vars) {
  std::string out = R"({"set":{)";
  for (size_t i = 0; i < vars.size(); ++i) out += (i ? "," : "") + Json(vars[i].first) + ":" + Json(vars[i].second);
  return out + "}}";
}
inline std::string Var(const std::string& name, const std::string& value) { return Vars({{name, value}}); }
// Queues answers for the boxes to come.
inline std::string Answers(const std::vector<std::string>& answers) {
  std::string list;
  for (const std::string& a : answers) list += (list.empty() ? "" : ",") + Json(a);
  return R"({"answer":[)" + list + "]}";
}
inline std::string Answer(const std::string& answer) { return Answers({answer}); }
// Lets the console run for `ms`.
inline std::string Wait(int ms) { return R"({"wait":{"ms":)" + std::to_string(ms) + "}}"; }
// Lets it run until `name` is written, for `ms` at most.
inline std::string WaitFor(const std::string& name, int ms) {
  return R"({"wait":{"ms":)" + std::to_string(ms) + R"(,"name":)" + Json(name) + "}}";
}
// Lets it run until `name` is written with `value`, for `ms` at most.
inline std::string WaitFor(const std::string& name, const std::string& value, int ms) {
  return R"({"wait":{"ms":)" + std::to_string(ms) + R"(,"name":)" + Json(name) + R"(,"value":)" + Json(value) + "}}";
}

// Lets it run until `name` holds `value`: at once when it already does (a report that may have come
// in the same turn as the one waited for before).
inline std::string WaitUntilHolds(const std::string& name, const std::string& value, int ms = 120000) {
  return R"({"wait":{"ms":)" + std::to_string(ms) + R"(,"name":)" + Json(name) + R"(,"holds":)" + Json(value) + "}}";
}

// Runs `word` with `args` every 50 ms until it writes `name` as `match` says, for `ms` at most: for
// state that no event reports (a connection's busy flag). `match` is "value" (exactly `text`),
// "except" (anything but `text`) or "contains" (a value holding `text`).
inline std::string Poll(const std::string& word, const std::string& args, const std::string& name,
                        const std::string& match, const std::string& text, int ms = 120000) {
  return R"({"wait":{"ms":)" + std::to_string(ms) + R"(,"name":)" + Json(name) + ",\"" + match + "\":" + Json(text) +
         R"(,"poll":{"call":"lumenforge.)" + word + R"(","args":)" + Json(args) + "}}}";
}
inline std::string PollUntil(const std::string& word, const std::string& args, const std::string& name,
                             const std::string& value, int ms = 120000) {
  return Poll(word, args, name, "value", value, ms);
}
inline std::string PollWhile(const std::string& word, const std::string& args, const std::string& name,
                             const std::string& value, int ms = 120000) {
  return Poll(word, args, name, "except", value, ms);
}

// Polls fileexists until `path` is there, for `ms` at most; its traces are dropped by WithoutPoll(lines, kFileThere).
inline constexpr const char* kFileThere = "file_there";
inline std::string WaitForFile(const std::string& path, int ms = 120000) {
  return PollUntil("fileexists", "\"" + path + "\"," + kFileThere, kFileThere, "true", ms);
}

// --- events -----------------------------------------------------------------------------------

inline std::string Done(const std::string& word) { return R"({"event":"done","call":"lumenforge.)" + word + "\"}"; }
inline std::string Set(const std::string& name, const std::string& value) {
  return R"({"event":"setvariable","name":)" + Json(name) + R"(,"value":)" + Json(value) + "}";
}
// The end of a wait for a time.
inline std::string Waited() { return R"({"event":"waited","name":null,"timedout":true})"; }
// The end of a wait for `name`.
inline std::string Waited(const std::string& name, bool timedOut = false) {
  return R"({"event":"waited","name":)" + Json(name) + R"(,"timedout":)" + (timedOut ? "true" : "false") + "}";
}
// A box; `buttons` is a JSON list.
inline std::string Dialog(const std::string& kind, const std::string& caption, const std::string& text,
                          const std::string& buttons = R"(["ok","cancel"])") {
  return R"({"event":"dialog","kind":)" + Json(kind) + R"(,"caption":)" + Json(caption) + R"(,"text":)" + Json(text) +
         R"(,"buttons":)" + buttons + "}";
}
// The plain message box.
inline std::string Message(const std::string& text) { return Dialog("message", "lumenforge", text, R"(["ok"])"); }
// The error box of a command that failed, trapping off; `message` follows "LUX error: ".
inline std::string Error(const std::string& word, const std::string& args, const std::string& message) {
  return R"({"event":"error","text":)" +
         Json("Lumenforge Error Handler\r\rFSCommand: lumenforge." + word + "\rParameter(s): " + args +
              "\rFrame Number: 1\rLUX error: " + message + "\r\rPress IGNORE to continue, or ABORT to end program.") +
         "}";
}
// The message of a command's own failure, as the error box shows it.
inline std::string Lux(const std::string& message) { return "LUX has encountered the following error: " + message; }

// The lines without the traces of a poll that writes `name`: its setvariable lines, the done line
// after each, and the waited line that ends it.
inline std::vector<std::string> WithoutPoll(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<std::string> kept;
  for (size_t i = 0; i < lines.size(); ++i) {
    const QJsonObject event = JsonObject(lines[i]);
    const std::string kind = event["event"].toString().toStdString();
    if (event["name"].toString().toStdString() != name || (kind != "setvariable" && kind != "waited")) {
      kept.push_back(lines[i]);
    } else if (kind == "setvariable" && i + 1 < lines.size() && JsonObject(lines[i + 1])["event"] == "done") {
      ++i;
    }
  }
  return kept;
}

}  // namespace lf::testing
