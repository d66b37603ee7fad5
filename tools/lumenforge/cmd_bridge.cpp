// `lumenforge bridge`: the command bridge on a MemoryPlayer, driven by JSON lines.
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "bridge/host.h"
#include "lumenforge/cli.h"
#include "lumenforge/json.h"
#include "player/memory_player.h"

namespace lf::cli {

namespace {

using json::ObjectWriter;
using json::Value;

constexpr const char* kHelp = R"(usage: lumenforge bridge [--trap-errors] [-- parameter...]
       lumenforge bridge --status

Runs the command bridge with no window, on a player that keeps the movie's variables in
memory. Reads one JSON object per line on stdin; writes one JSON object per line on stdout,
flushed after each.

Requests (one line may combine several; they run in this order):
  {"answer": ["ok", "cancel", "<text>", ...]}  queue answers for the next dialogs
  {"unset": ["name", ...]}                     make variables undefined
  {"set": {"name": "value", ...}}              define variables (numbers and booleans as
                                               written; null makes a variable undefined)
  {"call": "lumenforge.<word>", "args": "<argument string>"}
                                               raise the movie's FSCommand event
  {"get": "name"}                              read a variable

Events:
  {"event":"setvariable","name":..,"value":..}  a command wrote a variable
  {"event":"goto","target":..,"label":..}       a command sent a timeline to a label
  {"event":"gotoframe","frame":n}  {"event":"play"}  {"event":"loadmovie","level":n,"url":..}
  {"event":"property","name":..,"value":..}     a command set a player property
  {"event":"dialog","kind":..,"text":..}        a dialog; it takes the next queued answer
                                               (none queued: OK, empty text)
  {"event":"error","text":..}                   the error box (whole text, CR line breaks;
                                               answered Ignore unless the next queued
                                               answer is "abort"), a command that needs a
                                               display, or a request that could not be read
  {"event":"value","name":..,"value":..}        answer to "get" (value null when undefined)
  {"event":"done","call":..}                    after each call
  {"event":"exit"}                              the error box was answered Abort; the
                                               console ends

Options:
  --trap-errors   start with error trapping on (as after lumenforge.traperrors)
  --status        print the command status table as markdown and exit
  -- parameter... the player's command-line parameters (lumenforge.cmdparameters);
                  parameter 0 is this program's full path

Example session:
  $ printf '%s\n' '{"set":{"b":"hello"}}' \
      '{"call":"lumenforge.other","args":"\"x\",b,\"y\",r"}' \
      '{"call":"lumenforge.cmdparameters","args":"\"1\",p","get":"p"}' \
      | lumenforge bridge -- /S
  {"event":"done","call":"lumenforge.other"}
  {"event":"setvariable","name":"p","value":"/S"}
  {"event":"done","call":"lumenforge.cmdparameters"}
  {"event":"value","name":"p","value":"/S"}
)";

void Emit(const ObjectWriter& event) {
  std::cout << event.Str() << '\n' << std::flush;
}

ObjectWriter Event(const char* kind) {
  ObjectWriter w;
  w.Add("event", kind);
  return w;
}

std::string ExecutablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("lumenforge") : path.string();
}

// Answers the bridge's boxes from the queue of answers and reports each one as an event.
class ConsoleHost : public bridge::BridgeHost {
 public:
  explicit ConsoleHost(std::vector<std::string> commandLine) : commandLine_(std::move(commandLine)) {}

  void Queue(std::string answer) { answers_.push_back(std::move(answer)); }
  bool TerminateRequested() const { return terminate_; }

  bridge::ErrorBoxAnswer ShowErrorBox(const std::string& text) override {
    Emit(Event("error").Add("text", text));
    bool abort = bridge::AsciiLowerCase(NextAnswer()) == "abort";
    return abort ? bridge::ErrorBoxAnswer::kAbort : bridge::ErrorBoxAnswer::kIgnore;
  }

  void ShowMessage(const std::string& text) override {
    Emit(Event("dialog").Add("kind", "message").Add("text", text));
    NextAnswer();
  }

  bridge::DialogAnswer ShowDialog(const bridge::DialogRequest& request) override {
    Emit(Event("dialog").Add("kind", request.kind).Add("text", request.text));
    std::string answer = NextAnswer();
    std::string lower = bridge::AsciiLowerCase(answer);
    if (request.wantsText) {
      if (lower == "cancel") return {"cancel", ""};
      return {request.defaultButton, answer};
    }
    for (const std::string& button : request.buttons) {
      if (bridge::AsciiLowerCase(button) == lower) return {button, ""};
    }
    return {request.defaultButton, ""};
  }

  void RequestTerminate() override { terminate_ = true; }
  std::vector<std::string> CommandLine() const override { return commandLine_; }
  bool HasDisplay() const override { return false; }
  void ReportDisplayRequired(const std::string& text) override { Emit(Event("error").Add("text", text)); }

 private:
  // The next queued answer, or "" for the dialog's default.
  std::string NextAnswer() {
    if (answers_.empty()) return "";
    std::string answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

  std::vector<std::string> commandLine_;
  std::deque<std::string> answers_;
  bool terminate_ = false;
};

void EmitPlayerEvent(const player::PlayerEvent& e) {
  using Kind = player::PlayerEvent::Kind;
  switch (e.kind) {
    case Kind::kSetVariable: Emit(Event("setvariable").Add("name", e.name).Add("value", e.value)); break;
    case Kind::kGotoLabel: Emit(Event("goto").Add("target", e.name).Add("label", e.value)); break;
    case Kind::kGotoFrame: Emit(Event("gotoframe").Add("frame", e.number)); break;
    case Kind::kPlay: Emit(Event("play")); break;
    case Kind::kLoadMovie: Emit(Event("loadmovie").Add("level", e.number).Add("url", e.value)); break;
    case Kind::kProperty: Emit(Event("property").Add("name", e.name).Add("value", e.value)); break;
  }
}

bool IsStringArray(const Value& v) {
  if (!v.Is(Value::Type::kArray)) return false;
  for (const Value& item : v.items) {
    if (!item.Is(Value::Type::kString)) return false;
  }
  return true;
}

// Checks a request before any of it runs; returns the problem, or "" when it is fine.
std::string CheckRequest(const Value& request) {
  if (!request.Is(Value::Type::kObject)) return "a request is a JSON object";
  bool any = false;
  for (const auto& [key, value] : request.members) {
    if (key == "answer" || key == "unset") {
      if (!IsStringArray(value)) return "\"" + key + "\" takes an array of strings";
    } else if (key == "set") {
      if (!value.Is(Value::Type::kObject)) return "\"set\" takes an object of names and values";
      for (const auto& [name, v] : value.members) {
        if (v.Is(Value::Type::kArray) || v.Is(Value::Type::kObject)) {
          return "the value of \"" + name + "\" must be a string, a number, a boolean or null";
        }
      }
    } else if (key == "call" || key == "args" || key == "get") {
      if (!value.Is(Value::Type::kString)) return "\"" + key + "\" takes a string";
    } else {
      return "unknown request \"" + key + "\"";
    }
    any = any || key != "args";
  }
  if (request.Find("args") && !request.Find("call")) return "\"args\" belongs to a \"call\"";
  if (!any) return "empty request";
  return "";
}

class Console {
 public:
  Console(std::vector<std::string> commandLine, bool trapErrors)
      : host_(std::move(commandLine)), bridge_(table_, player_, host_) {
    bridge::RegisterAllCommands(table_);
    bridge_.State().trapErrors = trapErrors;
    player_.SetObserver(EmitPlayerEvent);
  }

  // Runs one request line; false once the application was asked to end.
  bool HandleLine(std::string_view line) {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) return true;
    Value request;
    std::string problem;
    if (!json::Parse(line, request, problem)) {
      Emit(Event("error").Add("text", "malformed request: " + problem));
      return true;
    }
    problem = CheckRequest(request);
    if (!problem.empty()) {
      Emit(Event("error").Add("text", "bad request: " + problem));
      return true;
    }
    Run(request);
    player_.ClearEvents();
    if (!host_.TerminateRequested()) return true;
    Emit(Event("exit"));
    return false;
  }

 private:
  void Run(const Value& request) {
    if (const Value* answers = request.Find("answer")) {
      for (const Value& a : answers->items) host_.Queue(a.text);
    }
    if (const Value* names = request.Find("unset")) {
      for (const Value& n : names->items) player_.Undefine(n.text);
    }
    if (const Value* vars = request.Find("set")) {
      for (const auto& [name, v] : vars->members) Define(name, v);
    }
    if (const Value* call = request.Find("call")) {
      const Value* args = request.Find("args");
      bridge_.ShockwaveFlash1FSCommand(call->text, args ? args->text : "");
      Emit(Event("done").Add("call", call->text));
    }
    if (const Value* get = request.Find("get")) {
      auto value = player_.Lookup(get->text);
      ObjectWriter event = Event("value").Add("name", get->text);
      Emit(value ? event.Add("value", *value) : event.AddNull("value"));
    }
  }

  void Define(const std::string& name, const Value& v) {
    switch (v.type) {
      case Value::Type::kNull: player_.Undefine(name); break;
      case Value::Type::kBool: player_.Define(name, v.boolean ? "true" : "false"); break;
      default: player_.Define(name, v.text); break;
    }
  }

  bridge::CommandTable table_;
  player::MemoryPlayer player_;
  ConsoleHost host_;
  bridge::Bridge bridge_;
};

int PrintStatus() {
  bridge::CommandTable table;
  bridge::RegisterAllCommands(table);
  std::cout << "# Command status\n\n"
               "Commands a movie can call, by family: how many of the listed words are built.\n"
               "Generated by `lumenforge bridge --status > docs/command-status.md`; do not edit by hand.\n\n"
            << bridge::CommandStatusMarkdown(table);
  return kOk;
}

}  // namespace

int RunBridge(const std::vector<std::string>& args) {
  ParsedArgs parsed = ParseArgs(args, {}, {"help", "trap-errors", "status"}, {"h=help"});
  if (!parsed.error.empty()) return Fail("bridge", parsed.error + " (see --help)", kUsage);
  if (parsed.Has("help")) {
    std::cout << kHelp;
    return kOk;
  }
  if (parsed.Has("status")) return PrintStatus();
  try {
    std::vector<std::string> commandLine = {ExecutablePath()};
    commandLine.insert(commandLine.end(), parsed.positional.begin(), parsed.positional.end());
    Console console(std::move(commandLine), parsed.Has("trap-errors"));
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!console.HandleLine(line)) break;
    }
    return kOk;
  } catch (const std::exception& e) {
    return Fail("bridge", e.what());
  }
}

}  // namespace lf::cli
