#include "lumenforge/bridge_console.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSocketNotifier>

#include "activex/headless_controls.h"
#include "bridge/bridge.h"
#include "bridge/command_table.h"
#include "lumenforge/console_events.h"
#include "lumenforge/test_control.h"
#include "projector/predefined_variables.h"
#include "projector/settings_record.h"
#include "projector/window_settings.h"

namespace lf::cli {

// --- boxes and host -------------------------------------------------------------------

std::string ConsoleDialogs::NextAnswer() {
  if (answers_.empty()) return "";
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

services::ErrorBoxAnswer ConsoleDialogs::ShowErrorBox(const std::string& text) {
  Emit(EventLine("error").Add("text", text));
  const bool abort = bridge::AsciiLowerCase(NextAnswer()) == "abort";
  return abort ? services::ErrorBoxAnswer::kAbort : services::ErrorBoxAnswer::kIgnore;
}

namespace {

QJsonArray StringArray(const std::vector<std::string>& items) {
  QJsonArray out;
  for (const std::string& item : items) out.append(QString::fromStdString(item));
  return out;
}

EventLine DialogEvent(const services::DialogRequest& request) {
  EventLine line("dialog");
  line.Add("kind", request.kind).Add("caption", request.caption).Add("text", request.text);
  line.Add("buttons", StringArray(request.buttons));
  if (request.kind == "file" || request.kind == "folder") line.Add("folder", request.files.folder);
  if (request.kind == "file") {
    std::vector<std::string> filters;
    for (const services::FileFilter& f : request.files.filters) filters.push_back(services::NameFilter(f));
    line.Add("filters", StringArray(filters)).Add("defext", request.files.defaultSuffix);
  }
  return line;
}

// A file dialog's answer is what is typed into its name box; nothing typed cannot be opened.
// A folder dialog confirmed without a typed folder takes the one it opened with.
services::DialogAnswer FileDialogAnswer(const services::DialogRequest& request, const std::string& answer) {
  if (bridge::AsciiLowerCase(answer) == "cancel") return {"cancel", ""};
  const services::FileDialogSetup& files = request.files;
  if (request.kind == "folder") {
    return {"ok", answer.empty() ? files.folder : services::ResolveTypedFileName(answer, files.folder, "")};
  }
  if (answer.empty()) return {"cancel", ""};
  return {"ok", services::ResolveTypedFileName(answer, files.folder, files.defaultSuffix)};
}

}  // namespace

void ConsoleDialogs::ShowMessage(const std::string& text) {
  services::DialogRequest box;
  box.kind = "message";
  box.caption = title_;
  box.text = text;
  Emit(DialogEvent(box));
  NextAnswer();
}

services::DialogAnswer ConsoleDialogs::ShowDialog(const services::DialogRequest& request) {
  Emit(DialogEvent(request));
  const std::string answer = NextAnswer();
  if (request.kind == "file" || request.kind == "folder") return FileDialogAnswer(request, answer);
  const std::string lower = bridge::AsciiLowerCase(answer);
  if (request.wantsText) {
    if (lower == "cancel") return {"cancel", ""};
    return {request.defaultButton, answer};
  }
  for (const std::string& button : request.buttons) {
    if (bridge::AsciiLowerCase(button) == lower) return {button, ""};
  }
  return {request.defaultButton, ""};
}

void ConsoleHost::ReportDisplayRequired(const std::string& text) { Emit(EventLine("error").Add("text", text)); }

// --- requests -------------------------------------------------------------------------

namespace {

void EmitPlayerEvent(const player::PlayerEvent& e) {
  using Kind = player::PlayerEvent::Kind;
  switch (e.kind) {
    case Kind::kSetVariable: Emit(EventLine("setvariable").Add("name", e.name).Add("value", e.value)); break;
    case Kind::kGotoLabel: Emit(EventLine("goto").Add("target", e.name).Add("label", e.value)); break;
    case Kind::kGotoFrame: Emit(EventLine("gotoframe").Add("frame", e.number)); break;
    case Kind::kPlay: Emit(EventLine("play")); break;
    case Kind::kLoadMovie: Emit(EventLine("loadmovie").Add("level", e.number).Add("url", e.value)); break;
    case Kind::kProperty: Emit(EventLine("property").Add("name", e.name).Add("value", e.value)); break;
  }
}

bool IsStringArray(const QJsonValue& v) {
  if (!v.isArray()) return false;
  for (const QJsonValue& item : v.toArray()) {
    if (!item.isString()) return false;
  }
  return true;
}

// Checks a request before any of it runs; returns the problem, or "" when it is fine.
std::string CheckRequest(const QJsonObject& request) {
  for (auto it = request.begin(); it != request.end(); ++it) {
    const std::string key = it.key().toStdString();
    const QJsonValue& value = it.value();
    if (key == "answer" || key == "unset") {
      if (!IsStringArray(value)) return "\"" + key + "\" takes an array of strings";
    } else if (key == "set") {
      if (!value.isObject()) return "\"set\" takes an object of names and values";
      const QJsonObject vars = value.toObject();
      for (auto v = vars.begin(); v != vars.end(); ++v) {
        if (v.value().isArray() || v.value().isObject())
          return "the value of \"" + v.key().toStdString() + "\" must be a string, a number, a boolean or null";
      }
    } else if (key == "call" || key == "args" || key == "get") {
      if (!value.isString()) return "\"" + key + "\" takes a string";
    } else if (key == "wait") {
      const QJsonObject wait = value.toObject();
      if (!value.isObject() || !wait.value("ms").isDouble() || wait.value("ms").toDouble() < 0)
        return "\"wait\" takes {\"ms\": N} with an optional \"name\" and \"value\"";
      if (wait.contains("name") && !wait.value("name").isString()) return "the name of a wait is a string";
      for (const char* match : {"value", "except", "contains", "holds"}) {
        if (wait.contains(match) && (!wait.value(match).isString() || !wait.contains("name")))
          return std::string("the ") + match + " of a wait is a string and needs a name";
      }
      if (wait.contains("poll")) {
        const QJsonObject poll = wait.value("poll").toObject();
        if (!wait.value("poll").isObject() || !poll.value("call").isString() ||
            (poll.contains("args") && !poll.value("args").isString()) || !wait.contains("name"))
          return "the poll of a wait is {\"call\": C, \"args\": A} and needs a name";
      }
    } else if (key == "window" || key == "activate" || key == "close") {
      if (value != QJsonValue(true)) return "\"" + key + "\" takes true";
    } else if (key == "input" || key == "click") {
      if (!value.isObject()) return "\"" + key + "\" takes an object";
    } else {
      return "unknown request \"" + key + "\"";
    }
  }
  if (request.contains("args") && !request.contains("call")) return "\"args\" belongs to a \"call\"";
  if (request.isEmpty() || (request.size() == 1 && request.contains("args"))) return "empty request";
  return "";
}

window::MouseButton ButtonNamed(const QString& name) {
  if (name == "left") return window::MouseButton::kLeft;
  if (name == "right") return window::MouseButton::kRight;
  if (name == "middle") return window::MouseButton::kMiddle;
  return window::MouseButton::kNone;
}

}  // namespace

// --- the console ----------------------------------------------------------------------

Console::Console(ConsoleOptions options) : options_(std::move(options)), host_(options_.commandLine) {
  wiring_ = std::make_unique<families::BridgeWiring>(player_, host_, services_, [this] { return ReadRecord(); });
  wiring_->Bridge().State().trapErrors = options_.trapErrors;
  // The console never powers the machine off or changes the desktop: it says what would happen.
  wiring_->Families().System().SetSession(
      std::make_unique<system::ReportingSession>([](const std::string& event, const std::string& value) {
        Emit(EventLine(event.c_str()).Add(event == "power" ? "action" : "path", value));
      }));
  // Nor does it open addresses with the desktop's programs.
  wiring_->Families().Http().SetUrlOpener([](const std::string& url) { Emit(EventLine("openurl").Add("url", url)); });
  wiring_->Families().ActiveX().SetFactory(activex::MakeHeadlessControlFactory(window_, {ConsoleTestControlClass()}));
  wiring_->Families().ActiveX().SetDocumentOpener(
      [](const std::string& path) { Emit(EventLine("opendocument").Add("path", path)); });
  // The movie finds the variables the projector sets before it plays.
  const QString language = QLocale::languageToString(QLocale::system().language());
  for (const auto& [name, value] : projector::PredefinedVariables(language.toStdString())) player_.Define(name, value);
  player_.SetObserver([this](const player::PlayerEvent& e) {
    EmitPlayerEvent(e);
    if (e.kind == player::PlayerEvent::Kind::kSetVariable) OnVariableWritten(e.name, e.value);
  });
}

Console::~Console() = default;

std::vector<std::string> Console::ReadRecord() const {
  if (!options_.settingsFile) return {};
  QFile file(QString::fromStdString(*options_.settingsFile));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + *options_.settingsFile);
  return projector::SplitSettingsRecord(file.readAll().toStdString());
}

// The window as the player's creation leaves it: the record applied, centred in the work area.
void Console::ShowWindow() {
  projector::WindowSettings settings;
  if (options_.settingsFile) {
    try {
      settings = projector::DecodeWindowSettings(ReadRecord());
    } catch (const std::exception& e) {
      settings.error = e.what();
    }
    if (!settings.ok()) Emit(EventLine("error").Add("text", "settings: " + settings.error));
  }
  const std::string title = settings.caption.value_or("lumenforge");
  window_.SetCaption(title);
  dialogs_.SetTitle(title);
  int width = 640, height = 420;
  if (settings.initialSize == projector::InitialSize::kCustom) {
    width = settings.customWidth;
    height = settings.customHeight;
  }
  window_.SetOuterSize(width, height);
  const services::Rect work = desktop_.WorkArea();
  window_.MoveTo(work.left + (work.width - width) / 2, work.top + (work.height - height) / 2);
  window_.SetTopmost(settings.stayOnTop);
  if (settings.trayIcon) window_.SetTrayIcon(true, title);
  wiring_->Families().Configure(settings, title);
  window_.SetObserver([this](const std::vector<std::string>& fields) { OnWindowChanged(fields); });
  desktop_.SetObserver([this](const std::vector<std::string>& fields) { OnDesktopChanged(fields); });
  window_.Open();
}

int Console::Run() {
  ShowWindow();
  if (ended_) return 0;
  ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  stdin_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
  connect(stdin_, &QSocketNotifier::activated, this, &Console::OnStdinReadable);
  CheckEnd();
  if (ended_) return 0;
  return QCoreApplication::exec();
}

void Console::OnStdinReadable() {
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      input_.append(buffer, n);
      continue;
    }
    if (n == 0) {
      inputEnded_ = true;
      stdin_->setEnabled(false);
    }
    break;  // EAGAIN: the rest comes with the next notification
  }
  Pump();
}

// Runs the complete lines read so far, one at a time; a wait holds the rest back.
void Console::Pump() {
  if (busy_ || ended_) return;
  busy_ = true;
  while (!ended_ && !wait_) {
    qsizetype newline = input_.indexOf('\n');
    if (newline < 0 && !(inputEnded_ && !input_.isEmpty())) break;
    if (newline < 0) newline = input_.size();
    const QByteArray line = input_.left(newline);
    input_.remove(0, newline + 1);
    BeginBatch();
    HandleLine(line);
    CheckEnd();
    FlushEvents();
  }
  busy_ = false;
  if (!ended_ && !wait_ && inputEnded_ && input_.isEmpty()) {
    ended_ = true;
    QCoreApplication::exit(0);
  }
}

void Console::HandleLine(const QByteArray& line) {
  if (line.trimmed().isEmpty()) return;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError) {
    Emit(EventLine("error").Add("text", "malformed request: " + error.errorString().toStdString() + " at offset " +
                                            std::to_string(error.offset)));
    return;
  }
  if (!document.isObject()) {
    Emit(EventLine("error").Add("text", "bad request: a request is a JSON object"));
    return;
  }
  const QJsonObject request = document.object();
  if (const std::string problem = CheckRequest(request); !problem.empty()) {
    Emit(EventLine("error").Add("text", "bad request: " + problem));
    return;
  }
  Dispatch(request);
  player_.ClearEvents();
}

void Console::Dispatch(const QJsonObject& request) {
  for (const QJsonValue& a : request.value("answer").toArray()) dialogs_.Queue(a.toString().toStdString());
  for (const QJsonValue& n : request.value("unset").toArray()) player_.Undefine(n.toString().toStdString());
  const QJsonObject vars = request.value("set").toObject();
  for (auto it = vars.begin(); it != vars.end(); ++it) Define(it.key(), it.value());
  if (request.contains("input")) Input(request.value("input").toObject());
  if (request.contains("click")) Click(request.value("click").toObject());
  if (request.contains("activate")) window_.Activate();
  if (request.contains("close")) window_.RequestClose();
  if (request.contains("call")) {
    const std::string call = request.value("call").toString().toStdString();
    wiring_->Bridge().OnCommand(call, request.value("args").toString().toStdString());
    EventLine done("done");
    done.Add("call", call);
    // The bridge passes over a word it has no command for without a word, as the player does;
    // the console says so, and only then, so that every other line stays as it was.
    if (!KnownCall(call)) done.Add("known", false);
    Emit(done);
  }
  if (request.contains("get")) {
    const std::string name = request.value("get").toString().toStdString();
    const auto value = player_.Lookup(name);
    Emit(EventLine("value")
             .Add("name", name)
             .Add("value", value ? QJsonValue(MovieText(*value)) : QJsonValue(QJsonValue::Null)));
  }
  if (request.contains("window")) {
    EventLine line("window");
    AddWindowFields(line, window_.State(), AllWindowFields());
    Emit(line);
  }
  if (request.contains("wait")) StartWait(request.value("wait").toObject());
}

bool Console::KnownCall(const std::string& command) const {
  const std::string name = bridge::AsciiLowerCase(command);
  if (name.compare(0, bridge::kCommandPrefix.size(), bridge::kCommandPrefix) != 0) return false;
  return wiring_->Table().Contains(std::string_view(name).substr(bridge::kCommandPrefix.size()));
}

void Console::Define(const QString& name, const QJsonValue& value) {
  if (value.isNull() || value.isUndefined()) return player_.Undefine(name.toStdString());
  if (value.isBool()) return player_.Define(name.toStdString(), value.toBool() ? "true" : "false");
  player_.Define(name.toStdString(), value.toVariant().toString().toStdString());
}

void Console::Input(const QJsonObject& input) {
  using Kind = window::InputEvent::Kind;
  static const std::pair<const char*, Kind> kKinds[] = {{"escape", Kind::kEscapeDown}, {"char", Kind::kCharacter},
                                                        {"move", Kind::kMouseMove},    {"down", Kind::kButtonDown},
                                                        {"up", Kind::kButtonUp},       {"focuslost", Kind::kFocusLost},
                                                        {"drop", Kind::kDrop}};
  window::InputEvent event;
  const QString kind = input.value("kind").toString();
  const auto* found =
      std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return kind == QLatin1String(k.first); });
  if (found == std::end(kKinds)) {
    Emit(EventLine("error").Add("text", "bad request: unknown input kind \"" + kind.toStdString() + "\""));
    return;
  }
  event.kind = found->second;
  event.button = ButtonNamed(input.value("button").toString());
  const services::Point cursor = desktop_.Cursor();
  event.cursor = {input.value("x").toInt(cursor.x), input.value("y").toInt(cursor.y)};
  desktop_.UserMovesCursor(event.cursor);
  for (const QJsonValue& path : input.value("paths").toArray()) event.paths.push_back(path.toString().toStdString());
  const bool handled = wiring_->Families().Input().Handle(event);
  Emit(EventLine("input").Add("kind", kind.toStdString()).Add("handled", handled));
}

void Console::Click(const QJsonObject& click) {
  const services::MenuSet& menus = window_.State().menus;
  const QString menu = click.value("menu").toString();
  const std::string item = click.value("item").toString().toStdString();
  const auto indexOf = [](const std::vector<std::string>& items, const std::string& caption) {
    const auto it = std::find(items.begin(), items.end(), caption);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
  };
  int header = 0, index = -1;
  services::MenuKind kind = services::MenuKind::kMenuBar;
  if (menu == "menubar") {
    const std::string caption = click.value("header").toString().toStdString();
    header = -1;
    for (size_t h = 0; h < menus.menuBar.size() && header < 0; ++h)
      if (menus.menuBar[h].caption == caption) header = static_cast<int>(h);
    if (header >= 0) index = indexOf(menus.menuBar[static_cast<size_t>(header)].items, item);
  } else if (menu == "context") {
    kind = services::MenuKind::kContextMenu;
    index = indexOf(menus.contextMenu, item);
  } else if (menu == "tray") {
    kind = services::MenuKind::kTrayMenu;
    index = indexOf(menus.trayMenu, item);
  } else if (menu == "balloon") {
    return window_.ClickBalloon();
  }
  if (index < 0) {
    Emit(
        EventLine("error").Add("text", "bad request: no menu item \"" + item + "\" in \"" + menu.toStdString() + "\""));
    return;
  }
  window_.ClickMenuItem(kind, header, index);
}

void Console::StartWait(const QJsonObject& request) {
  wait_ = std::make_unique<Wait>();
  wait_->name = request.value("name").toString();
  if (request.contains("value")) wait_->value = request.value("value").toString();
  if (request.contains("except")) wait_->except = request.value("except").toString();
  if (request.contains("contains")) wait_->part = request.value("contains").toString();
  if (request.contains("holds")) {
    wait_->value = request.value("holds").toString();
    // Written already: the wait is over before it starts.
    const auto now = player_.Lookup(wait_->name.toStdString());
    if (now && MovieText(*now) == *wait_->value) {
      wait_->over = false;
      QTimer::singleShot(0, this, &Console::EndWaitWhenOver);
    }
  }
  wait_->timer.setSingleShot(true);
  connect(&wait_->timer, &QTimer::timeout, this, [this] {
    if (!wait_->over) wait_->over = true;
    EndWaitWhenOver();
  });
  wait_->timer.start(static_cast<int>(request.value("ms").toDouble()));
  if (request.contains("poll")) {
    const QJsonObject poll = request.value("poll").toObject();
    wait_->pollCall = poll.value("call").toString().toStdString();
    wait_->pollArgs = poll.value("args").toString().toStdString();
    connect(&wait_->poll, &QTimer::timeout, this, &Console::Poll);
    wait_->poll.start(50);
    QTimer::singleShot(0, this, &Console::Poll);
  }
}

void Console::Poll() {
  // A polled command may turn the event loop itself; the timer does not start it twice.
  if (!wait_ || wait_->pollCall.empty() || wait_->polling) return;
  wait_->polling = true;
  wiring_->Bridge().OnCommand(wait_->pollCall, wait_->pollArgs);
  if (!wait_) return;  // the command ended the console
  wait_->polling = false;
  EndWaitWhenOver();
}

void Console::EndWaitWhenOver() {
  if (wait_ && wait_->over && !wait_->polling) EndWait(*wait_->over);
}

void Console::OnVariableWritten(const std::string& name, const std::string& value) {
  if (!wait_ || wait_->name.isEmpty() || wait_->name.toStdString() != name) return;
  if (wait_->value && wait_->value->toStdString() != value) return;
  if (wait_->except && wait_->except->toStdString() == value) return;
  if (wait_->part && value.find(wait_->part->toStdString()) == std::string::npos) return;
  // Ends after the command that wrote it has finished.
  if (!wait_->over) wait_->over = false;
  QTimer::singleShot(0, this, &Console::EndWaitWhenOver);
}

void Console::EndWait(bool timedOut) {
  EventLine line("waited");
  line.Add("name", wait_->name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(wait_->name));
  line.Add("timedout", timedOut);
  wait_.reset();
  Emit(line);
  CheckEnd();
  QTimer::singleShot(0, this, &Console::Pump);
}

void Console::OnDesktopChanged(const std::vector<std::string>& fields) {
  EventLine line("desktop");
  AddDesktopFields(line, desktop_, fields);
  Emit(line);
}

void Console::OnWindowChanged(const std::vector<std::string>& fields) {
  EventLine line("window");
  AddWindowFields(line, window_.State(), fields);
  Emit(line);
  if (window_.Closed() && !busy_) QTimer::singleShot(0, this, &Console::CheckEnd);
}

// The console ends when the window has closed or the error box was answered Abort.
void Console::CheckEnd() {
  if (ended_ || !(host_.TerminateRequested() || window_.Closed())) return;
  ended_ = true;
  wait_.reset();
  Emit(EventLine("exit"));
  QCoreApplication::exit(0);
}

}  // namespace lf::cli
