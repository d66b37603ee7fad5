/*
 * Supplies a test fixture that wires the real command table and command families into a Bridge
 * over a HeadlessPlayer, with a fake host, desktop and event loop that record what the bridge
 * asked of them. A test defines variables on the player, calls a command word with its argument
 * string, then reads the host's recorded boxes, messages and dialogs, or uses OnlyErrorText to
 * pull the error line out of a single error box. Members are declared in dependency order:
 * services, bridge and families take references to members declared above them.
 */
#pragma once
// A bridge over a HeadlessPlayer with a host that records every box it was asked to show.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/command_context.h"
#include "bridge/command_table.h"
#include "bridge/host.h"
#include "families/command_families.h"
#include "player/headless_player.h"
#include "services/headless_window.h"

namespace lf::bridge::testing {

class RecordingHost : public BridgeHost, public services::Dialogs {
 public:
  services::ErrorBoxAnswer ShowErrorBox(const std::string& text) override {
    errorBoxes.push_back(text);
    // Every error box gets errorBoxAnswer, which is kIgnore unless a test changes it.
    return errorBoxAnswer;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  services::DialogAnswer ShowDialog(const services::DialogRequest& request) override {
    dialogs.push_back(request.text);
    // Every dialog is answered with its default button and empty text.
    return {request.defaultButton, ""};
  }
  void RequestTerminate() override { terminateRequested = true; }
  bool Ending() const override { return ending; }
  std::vector<std::string> CommandLine() const override { return commandLine; }
  void ReportDisplayRequired(const std::string& text) override { displayReports.push_back(text); }

  std::vector<std::string> errorBoxes;
  std::vector<std::string> messages;
  std::vector<std::string> dialogs;
  std::vector<std::string> displayReports;
  services::ErrorBoxAnswer errorBoxAnswer = services::ErrorBoxAnswer::kIgnore;
  bool terminateRequested = false;
  bool ending = false;
  std::vector<std::string> commandLine = {"/opt/game/movie", "first", "second"};
};

// A desktop that can claim to have a display.
class TestDesktop : public services::HeadlessDesktop {
 public:
  bool HasDisplay() const override { return hasDisplay; }
  bool hasDisplay = true;
};

// An event loop that only counts what it was asked.
class TestLoop : public services::EventLoop {
 public:
  void ProcessPendingEvents() override { ++pumps; }
  void Wait(int ms) override {
    ++pumps;
    // Wait advances the fake clock instead of sleeping, so any timeout passes at once.
    now += ms;
  }
  // Timers are only stored with their due time; nothing in this loop ever calls them.
  void After(int ms, std::function<void()> callback) override { timers.emplace_back(now + ms, std::move(callback)); }
  long long Now() const override { return now; }
  int pumps = 0;
  long long now = 0;
  std::vector<std::pair<long long, std::function<void()>>> timers;
};

// The real command table plus test commands registered by each test.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    // families is declared below table, but the constructor body runs after every member is
    // initialised, so it already exists here.
    families::RegisterAllCommands(table, families);
    bridge.SetNumberSeparators({",", "."});
  }

  void Define(const std::map<std::string, std::string>& variables) {
    for (const auto& [name, value] : variables) player.Define(name, value);
  }

  void Call(const std::string& command, const std::string& args) { bridge.OnCommand(command, args); }

  // The "LUX error: " line of the only error box shown so far.
  std::string OnlyErrorText() {
    if (host.errorBoxes.size() != 1) {
      ADD_FAILURE() << "expected one error box, got " << host.errorBoxes.size();
      return {};
    }
    const std::string& box = host.errorBoxes.front();
    static const std::string kMarker = "\rLUX error: ";
    // For a box "...\rLUX error: Variable `b` ...\r\rPress..." the result is the text between the
    // marker and the next \r; when no \r follows, the length becomes huge and substr runs to the
    // end.
    size_t start = box.find(kMarker);
    if (start == std::string::npos) return "<no error line>";
    start += kMarker.size();
    return box.substr(start, box.find('\r', start) - start);
  }

  CommandTable table;
  player::HeadlessPlayer player;
  RecordingHost host;
  services::HeadlessWindow window;
  TestDesktop desktop;
  TestLoop loop;
  services::HeadlessScreenGrabber screen;
  // window is passed twice, filling two slots of the services bundle.
  services::Services services{host, window, desktop, loop, window, screen};
  Bridge bridge{table, player, host, services};
  // The lambda returns a copy of record each time it is called, so a test can change the record
  // after construction.
  std::vector<std::string> record;  // the settings record the close rules read
  families::CommandFamilies families{
      families::FamilyEnvironment{player, host, services, bridge.State(), [this] { return record; }}};
};

}  // namespace lf::bridge::testing
