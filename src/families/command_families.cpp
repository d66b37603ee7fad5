/*
 * Builds every command family on shared services, cross-wires the families that call each other,
 * and registers all their commands in one table. Members are built in declaration order, so
 * transfers_ exists before the HTTP, simple FTP and mail families take it. For the same reason
 * lifecycle_ and menus_ exist before input_, and input_ before window_. BridgeWiring builds the
 * table, then the bridge, then the families, which need the bridge's state. It then routes the
 * player's FSCommand event into the bridge and tells the bridge whenever the Qt event loop wakes.
 */
#include "families/command_families.h"

#include <QAbstractEventDispatcher>

#include "bridge/bridge_commands.h"
#include "net/connectivity/qt_connection_probe.h"
#include "platform/environment.h"
#include "services/player_control.h"
#include "system/serial/qt_serial_device.h"

namespace lf::families {

// The system family gets a callback that reports Escape to the lifecycle, which was built earlier.
CommandFamilies::CommandFamilies(const FamilyEnvironment& env)
    : lifecycle_(env.services, env.player, env.bridgeState, env.readRecord),
      menus_(env.services, env.player),
      input_(env.services, env.player, env.host, lifecycle_, menus_),
      window_(env.services, env.player, input_, env.readRecord),
      dialogs_(env.services),
      registry_(env.services),
      system_([this] { lifecycle_.EscapePressed(); }),
      http_(env.services, env.player, transfers_),
      simpleFtp_(env.services, env.player, transfers_),
      images_(env.services.screen),
      display_(env.services),
      udp_(env.player),
      httpServer_(env.player, env.bridgeState),
      media_(env.services),
      serial_(env.player, std::make_unique<system::serial::QtSerialDevice>(), platform::EnvironmentValue),
      connectivity_(std::make_unique<net::connectivity::QtConnectionProbe>()),
      mail_(env.services.loop, env.player, transfers_, platform::EnvironmentValue),
      browser_(env.services),
      activex_(env.services) {
  // Menu and balloon clicks arrive at the lifecycle but are handled by menus_ and window_. The
  // handlers are set in the body, after every member exists.
  lifecycle_.SetMenuHandler(
      [this](services::MenuKind menu, int header, int index) { menus_.OnMenuItem(menu, header, index); });
  lifecycle_.SetBalloonHandler([this] { window_.OnBalloonClicked(); });
}

// Only these five families take settings. The title goes to the menus and the dialogs.
void CommandFamilies::Configure(const projector::WindowSettings& settings, const std::string& title) {
  lifecycle_.Configure(settings);
  menus_.Configure(title);
  input_.Configure(settings);
  window_.Configure(settings);
  dialogs_.Configure(title);
}

// The bridge's own commands are registered after every family's.
void RegisterAllCommands(bridge::CommandTable& table, CommandFamilies& families) {
  families.Lifecycle().RegisterCommands(table);
  families.Menus().RegisterCommands(table);
  families.Input().RegisterCommands(table);
  families.Window().RegisterCommands(table);
  families.Files().RegisterCommands(table);
  families.Dialogs().RegisterCommands(table);
  families.Registry().RegisterCommands(table);
  families.System().RegisterCommands(table);
  families.Processes().RegisterCommands(table);
  families.Text().RegisterCommands(table);
  families.Http().RegisterCommands(table);
  families.SimpleFtp().RegisterCommands(table);
  families.Images().RegisterCommands(table);
  families.Display().RegisterCommands(table);
  families.Ado().RegisterCommands(table);
  families.Mysql().RegisterCommands(table);
  families.FtpSessions().RegisterCommands(table);
  families.Udp().RegisterCommands(table);
  families.HttpServer().RegisterCommands(table);
  families.Media().RegisterCommands(table);
  families.Serial().RegisterCommands(table);
  families.Connectivity().RegisterCommands(table);
  families.Mail().RegisterCommands(table);
  families.Browser().RegisterCommands(table);
  families.ActiveX().RegisterCommands(table);
  bridge::RegisterBridgeCommands(table);
}

// families_ is a pointer made in the body because the families need bridge_.State(), and bridge_
// is only built after table_, in the initializer list.
BridgeWiring::BridgeWiring(services::PlayerControl& player, bridge::BridgeHost& host, services::Services& services,
                           window::RecordReader readRecord)
    : player_(player), bridge_(table_, player, host, services) {
  families_ = std::make_unique<CommandFamilies>(
      FamilyEnvironment{player, host, services, bridge_.State(), std::move(readRecord)});
  RegisterAllCommands(table_, *families_);
  // The handler captures this; the destructor clears it before the wiring goes away.
  player_.SetFSCommandHandler(
      [this](const std::string& command, const std::string& args) { bridge_.OnCommand(command, args); });
  // Whatever runs the event loop inside a command (a dialog, a fade, a wait) may let the
  // movie's variables change under it.
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
    // No watch is set up when the thread has no Qt event dispatcher.
    loopWatch_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { bridge_.EventLoopRan(); });
  }
}

// Disconnects first so that no wake-up reaches the bridge while members are destroyed. The
// families then go before the bridge, and the bridge before the table.
BridgeWiring::~BridgeWiring() {
  QObject::disconnect(loopWatch_);
  player_.SetFSCommandHandler(nullptr);
}

}  // namespace lf::families
