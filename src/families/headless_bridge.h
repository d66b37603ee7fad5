#pragma once
// The bridge with every family on a HeadlessPlayer and headless services: for the command status
// table, tests, benchmarks and fuzzing.
#include <string>
#include <vector>

#include "families/command_families.h"
#include "player/headless_player.h"
#include "services/headless_window.h"
#include "services/qt_event_loop.h"

namespace lf::families {

// Dialogs that take every default and a host with a fixed command line.
class HeadlessHost : public bridge::BridgeHost, public services::Dialogs {
 public:
  explicit HeadlessHost(std::vector<std::string> commandLine = {"/usr/bin/movie"})
      : commandLine_(std::move(commandLine)) {}
  services::ErrorBoxAnswer ShowErrorBox(const std::string&) override { return services::ErrorBoxAnswer::kIgnore; }
  void ShowMessage(const std::string&) override {}
  services::DialogAnswer ShowDialog(const services::DialogRequest& r) override { return {r.defaultButton, ""}; }
  void RequestTerminate() override {}
  std::vector<std::string> CommandLine() const override { return commandLine_; }
  void ReportDisplayRequired(const std::string&) override {}

 private:
  std::vector<std::string> commandLine_;
};

class HeadlessBridge {
 public:
  HeadlessBridge(services::Dialogs& dialogs, bridge::BridgeHost& host)
      : services{dialogs, window, desktop, loop, window, screen},
        wiring(player, host, services, [] { return std::vector<std::string>(); }) {}

  player::HeadlessPlayer player;
  services::HeadlessWindow window;
  services::HeadlessDesktop desktop{&window};
  services::QtEventLoop loop;
  services::HeadlessScreenGrabber screen;
  services::Services services;
  BridgeWiring wiring;
};

}  // namespace lf::families
