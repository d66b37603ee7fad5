#include "lumenforge/headless_console.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <algorithm>

#include "activex/headless_controls.h"
#include "bridge/bridge.h"
#include "bridge/command_table.h"
#include "console/console_requests.h"
#include "lumenforge/console_events.h"
#include "lumenforge/test_control.h"
#include "projector/predefined_variables.h"
#include "projector/settings_record.h"
#include "projector/window_settings.h"
#include "services/qt_run_soon.h"

namespace lf::cli {

// --- boxes and host -------------------------------------------------------------------

std::string ConsoleDialogs::Open() {
  // Answers are used first in, first out. With none queued the answer is empty, and the caller's
  // ...AnswerFor maps that.
  std::string answer;
  if (!answers_.empty()) {
    answer = std::move(answers_.front());
    answers_.pop_front();
  }
  // whileOpen_ runs after the answer is taken, so commands flushed during the wait cannot take
  // this box's answer.
  if (whileOpen_) whileOpen_();
  return answer;
}

services::ErrorBoxAnswer ConsoleDialogs::ShowErrorBox(const std::string& text) {
  // The error line is emitted before the wait, so it comes ahead of the lines of the commands that
  // run inside it.
  Emit(console::ErrorLine(text));
  return console::ErrorBoxAnswerFor(Open());
}

void ConsoleDialogs::ShowMessage(const std::string& text) {
  Emit(console::DialogEventLine(console::MessageBox(title_, text)));
  Open();
}

services::DialogAnswer ConsoleDialogs::ShowDialog(const services::DialogRequest& request) {
  Emit(console::DialogEventLine(request));
  return console::DialogAnswerFor(request, Open());
}

void ConsoleHost::ReportDisplayRequired(const std::string& text) { Emit(console::ErrorLine(text)); }

// --- the backend ----------------------------------------------------------------------

HeadlessConsole::HeadlessConsole(HeadlessOptions options)
    : options_(std::move(options)),
      host_(options_.commandLine),
      queue_(player::CommandQueue::Hooks{
                 [this](const std::string& command, const std::string& args) { RunCommand(command, args); },
                 [this](int, std::function<void()> task) { services::RunSoon(this, std::move(task)); },
                 [] { return true; }, [] {}},
             0) {
  // The wiring gets ReadRecord as a callback, so the record is read from the file each time it is
  // asked for.
  wiring_ = std::make_unique<families::BridgeWiring>(player_, host_, services_, [this] { return ReadRecord(); });
  wiring_->Bridge().State().trapErrors = options_.trapErrors;
  // The console never powers the machine off or changes the desktop: it says what would happen.
  wiring_->Families().System().SetSession(std::make_unique<system::ReportingSession>(
      [](const std::string& event, const std::string& value) { Emit(console::SessionEventLine(event, value)); }));
  // Nor does it open addresses with the desktop's programs.
  wiring_->Families().Http().SetUrlOpener([](const std::string& url) { Emit(console::OpenUrlLine(url)); });
  wiring_->Families().ActiveX().SetFactory(activex::MakeHeadlessControlFactory(window_, {ConsoleTestControlClass()}));
  wiring_->Families().ActiveX().SetDocumentOpener(
      [](const std::string& path) { Emit(console::OpenDocumentLine(path)); });
  // The movie finds the variables the projector sets before it plays.
  const QString language = QLocale::languageToString(QLocale::system().language());
  // The variables are defined before any frame runs. The language is the system locale's language
  // name.
  for (const auto& [name, value] : projector::PredefinedVariables(language.toStdString())) player_.Define(name, value);
  // Every player event becomes a line. Set-variable events are also passed to variableWritten when
  // the console has set it.
  player_.SetObserver([this](const player::PlayerEvent& e) {
    Emit(console::PlayerEventLine(e));
    if (e.kind == player::PlayerEvent::Kind::kSetVariable && variableWritten) variableWritten(e.name, e.value);
  });
  // A box lets the commands issued after the one that shows it run first.
  dialogs_.SetWhileOpen([this] { queue_.Flush(); });
}

HeadlessConsole::~HeadlessConsole() = default;

std::vector<std::string> HeadlessConsole::ReadRecord() const {
  // Without a settings file the record is empty. An unreadable file throws.
  if (!options_.settingsFile) return {};
  QFile file(QString::fromStdString(*options_.settingsFile));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + *options_.settingsFile);
  return projector::SplitSettingsRecord(file.readAll().toStdString());
}

// The window as the player's creation leaves it: the record applied, centred in the work area.
bool HeadlessConsole::Start() {
  projector::WindowSettings settings;
  if (options_.settingsFile) {
    // A bad record does not stop Start: the error is reported as a line, and the window opens with
    // whatever settings were decoded.
    try {
      settings = projector::DecodeWindowSettings(ReadRecord());
    } catch (const std::exception& e) {
      settings.error = e.what();
    }
    if (!settings.ok()) Emit(console::ErrorLine("settings: " + settings.error));
  }
  const std::string title = settings.caption.value_or("lumenforge");
  window_.SetCaption(title);
  dialogs_.SetTitle(title);
  // The window is 640 by 420 unless the record asks for a custom size.
  int width = 640, height = 420;
  if (settings.initialSize == projector::InitialSize::kCustom) {
    width = settings.customWidth;
    height = settings.customHeight;
  }
  window_.SetOuterSize(width, height);
  const services::Rect work = desktop_.WorkArea();
  // Centring a 640-wide window in a work area that starts at 0 and is 1920 wide gives x = (1920 -
  // 640) / 2 = 640.
  window_.MoveTo(work.left + (work.width - width) / 2, work.top + (work.height - height) / 2);
  window_.SetTopmost(settings.stayOnTop);
  if (settings.trayIcon) window_.SetTrayIcon(true, title);
  wiring_->Families().Configure(settings, title);
  // The observers are set before Open, so the opening itself is reported as window and desktop
  // lines.
  window_.SetObserver([this](const std::vector<std::string>& fields) { OnWindowChanged(fields); });
  desktop_.SetObserver([this](const std::vector<std::string>& fields) { OnDesktopChanged(fields); });
  window_.Open();
  return true;
}

void HeadlessConsole::RunCommand(const std::string& command, const std::string& args) {
  // The done line follows everything the command emitted, and says whether the command table knows
  // the command.
  wiring_->Bridge().OnCommand(command, args);
  Emit(console::DoneLine(command, console::KnownCall(wiring_->Table(), command)));
}

void HeadlessConsole::Calls(const std::vector<ConsoleCall>& frame) {
  // All calls are pushed before a single flush, so the queue runs them in frame order; the
  // player's collected events are cleared afterwards.
  for (const ConsoleCall& c : frame) queue_.Push(c.call, c.args);
  queue_.Flush();
  player_.ClearEvents();
}

void HeadlessConsole::Poll(const ConsoleCall& call) {
  // Poll bypasses the queue and emits no done line.
  wiring_->Bridge().OnCommand(call.call, call.args);
  player_.ClearEvents();
}

void HeadlessConsole::Get(const std::string& name) { Emit(console::ValueLine(name, player_.Lookup(name))); }

void HeadlessConsole::Window() {
  EventLine line("window");
  console::AddWindowFields(line, window_.State(), console::AllWindowFields());
  Emit(line);
}

void HeadlessConsole::Input(const QJsonObject& input) {
  std::string problem;
  // ReadInput is given the current cursor position. An unreadable request emits an error line and
  // leaves the cursor where it was.
  const auto event = console::ReadInput(input, desktop_.Cursor(), &problem);
  if (!event) return Emit(console::ErrorLine("bad request: " + problem));
  // The cursor moves before handling, so the input handler sees the new position.
  desktop_.UserMovesCursor(event->cursor);
  const bool handled = wiring_->Families().Input().Handle(*event);
  Emit(console::InputLine(input, handled));
}

void HeadlessConsole::Click(const QJsonObject& click) {
  // "balloon" clicks the tray balloon; any other menu value is looked up among the window's menus.
  if (click.value("menu").toString() == "balloon") return window_.ClickBalloon();
  std::string problem;
  const auto item = console::FindMenuItem(window_.State().menus, click, &problem);
  if (!item) return Emit(console::ErrorLine("bad request: " + problem));
  window_.ClickMenuItem(item->menu, item->header, item->index);
}

void HeadlessConsole::OnDesktopChanged(const std::vector<std::string>& fields) {
  EventLine line("desktop");
  console::AddDesktopFields(line, {desktop_.Cursor(), desktop_.Focused(), desktop_.TaskbarHidden()}, fields);
  Emit(line);
}

void HeadlessConsole::OnWindowChanged(const std::vector<std::string>& fields) {
  EventLine line("window");
  console::AddWindowFields(line, window_.State(), fields);
  Emit(line);
  // endedOnItsOwn is called on each window change seen while the window is closed, after that
  // change's line.
  if (window_.Closed() && endedOnItsOwn) endedOnItsOwn();
}

}  // namespace lf::cli
