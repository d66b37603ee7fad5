#include "app/qt_console_link.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include "app/qt_gui_host.h"
#include "app/qt_quit_signals.h"
#include "app/qt_single_instance.h"
#include "app/qt_x11.h"
#include "console/console_requests.h"
#include "console/event_line.h"
#include "console/observed_desktop.h"
#include "console/observed_player.h"
#include "console/observed_window.h"
#include "platform/environment.h"
#include "player/qt_ruffle_player.h"
#include "system/desktop_session.h"

namespace lf::app {

namespace {

constexpr int kHelperWaitMs = 60000;     // a loaded machine can take long to start the page
constexpr int kActivationWaitMs = 5000;  // for the window manager to activate the window

// What is done to the next box that opens: a button pressed, a text typed and confirmed, a
// file or folder name typed, or the box cancelled.
struct BoxAnswer {
  enum class Kind { kPress, kText, kName, kCancel };
  Kind kind = Kind::kPress;
  std::string text;  // the button's word, the text or the name
};

QMessageBox::StandardButton StandardButtonFor(const std::string& word) {
  static const std::pair<const char*, QMessageBox::StandardButton> kButtons[] = {
      {"ok", QMessageBox::Ok},        {"cancel", QMessageBox::Cancel}, {"yes", QMessageBox::Yes},
      {"no", QMessageBox::No},        {"abort", QMessageBox::Abort},   {"retry", QMessageBox::Retry},
      {"ignore", QMessageBox::Ignore}};
  for (const auto& [name, button] : kButtons)
    if (bridge::AsciiLowerCase(word) == name) return button;
  return QMessageBox::NoButton;
}

void Press(QMessageBox* box, const std::string& word) {
  QAbstractButton* button = box->button(StandardButtonFor(word));
  if (!button) button = box->defaultButton();
  if (!button) button = box->escapeButton();
  if (button) {
    button->click();
  } else {
    box->reject();
  }
}

// The name typed into a file or folder dialog, taken in the folder the dialog shows. The file
// dialogs take only a name that exists (and say so in a box of their own): a name that does not is
// cancelled, as a user would in the end. The name is chosen as a user picks it in the list.
void TypeName(QFileDialog* dialog, const std::string& typed) {
  const bool folder = dialog->fileMode() == QFileDialog::Directory;
  QDialog* box = dialog;  // accept() is public on the dialog, protected on the file dialog
  if (typed.empty()) {
    if (folder) return box->accept();  // the folder it opened with
    return box->reject();
  }
  QFileInfo info(dialog->directory(), QDir::cleanPath(QString::fromStdString(typed)));
  if (!folder && !info.exists() && info.suffix().isEmpty() && !dialog->defaultSuffix().isEmpty())
    info = QFileInfo(info.filePath() + "." + dialog->defaultSuffix());
  if (folder ? !info.isDir() : !info.isFile()) return box->reject();
  if (info.fileName().isEmpty()) {
    dialog->setDirectory(info.absoluteFilePath());  // the root
  } else {
    dialog->setDirectory(info.absolutePath());
    dialog->selectFile(info.fileName());
  }
  box->accept();
  if (box->isVisible()) box->reject();
}

void Answer(QDialog* dialog, const BoxAnswer& answer) {
  if (answer.kind == BoxAnswer::Kind::kCancel) return dialog->reject();
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) return Press(box, answer.text);
  if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
    input->setTextValue(QString::fromStdString(answer.text));
    return input->accept();
  }
  if (auto* files = qobject_cast<QFileDialog*>(dialog)) return TypeName(files, answer.text);
  dialog->accept();
}

// Answers the boxes as they open, each with the answer that was expected for it. A box opens
// (and is shown) before the commands nested in its wait can run, so the next box to show is the
// one the answer was taken for. As a user would take some time, a box is answered only once the
// movie's commands of the frame have all arrived, so that those issued after the one that shows
// it run first, nested in its wait.
// A box that no answer was taken for (a start-up error, a command's own dialog) is reported
// with its text and closed, so that nothing waits for a user who is not there.
class BoxDriver : public QObject {
 public:
  void Expect(BoxAnswer answer) { expected_.push_back(std::move(answer)); }
  void SetReport(std::function<void(const std::string&)> report) { report_ = std::move(report); }
  void SetFrameArrived(std::function<bool()> arrived) { frameArrived_ = std::move(arrived); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow() || answered_.contains(dialog)) return false;
    answered_.insert(dialog);
    QObject::connect(dialog, &QObject::destroyed, this, [this, dialog] { answered_.remove(dialog); });
    if (expected_.empty()) {
      const auto* box = qobject_cast<QMessageBox*>(dialog);
      if (report_)
        report_(box ? box->text().toStdString()
                    : "player mode: closed the dialog \"" + dialog->windowTitle().toStdString() +
                          "\", which takes no console answer");
      QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
      return false;
    }
    BoxAnswer answer = std::move(expected_.front());
    expected_.pop_front();
    AnswerWhenTheFrameHasArrived(dialog, std::move(answer), kFrameWaitMs / kFramePollMs);
    return false;
  }

 private:
  static constexpr int kFrameWaitMs = 30000, kFramePollMs = 5;

  // Once the box is running its own loop, and the frame's commands have all come in: the ones
  // nested in its wait go first.
  void AnswerWhenTheFrameHasArrived(QDialog* dialog, BoxAnswer answer, int triesLeft) {
    const bool arrived = !frameArrived_ || frameArrived_() || triesLeft == 0;
    QTimer::singleShot(arrived ? 0 : kFramePollMs, dialog,
                       [this, dialog, answer = std::move(answer), arrived, triesLeft] {
                         if (arrived) return Answer(dialog, answer);
                         AnswerWhenTheFrameHasArrived(dialog, answer, triesLeft - 1);
                       });
  }

  std::deque<BoxAnswer> expected_;
  QSet<QObject*> answered_;  // a box shown again (after a hide) keeps its answer
  std::function<void(const std::string&)> report_;
  std::function<bool()> frameArrived_;
};

// The window's real boxes, each reported as the headless console reports it and answered with
// the next queued answer.
class AnsweringDialogs : public services::Dialogs {
 public:
  using Report = std::function<void(const console::EventLine&)>;
  AnsweringDialogs(services::Dialogs& real, BoxDriver& driver, Report report)
      : real_(real), driver_(driver), report_(std::move(report)) {}

  void Queue(std::string answer) { answers_.push_back(std::move(answer)); }

  services::ErrorBoxAnswer ShowErrorBox(const std::string& text) override {
    report_(console::ErrorLine(text));
    const bool abort = console::ErrorBoxAnswerFor(Next()) == services::ErrorBoxAnswer::kAbort;
    driver_.Expect({BoxAnswer::Kind::kPress, abort ? "abort" : "ignore"});
    return real_.ShowErrorBox(text);
  }

  void ShowMessage(const std::string& text) override {
    report_(console::DialogEventLine(console::MessageBox(ApplicationTitle().toStdString(), text)));
    Next();
    driver_.Expect({BoxAnswer::Kind::kPress, "ok"});
    real_.ShowMessage(text);
  }

  services::DialogAnswer ShowDialog(const services::DialogRequest& request) override {
    report_(console::DialogEventLine(request));
    const std::string answer = Next();
    const bool cancel = bridge::AsciiLowerCase(answer) == "cancel";
    if (request.kind == "file" || request.kind == "folder") {
      driver_.Expect({cancel ? BoxAnswer::Kind::kCancel : BoxAnswer::Kind::kName, answer});
    } else if (request.wantsText) {
      driver_.Expect({cancel ? BoxAnswer::Kind::kCancel : BoxAnswer::Kind::kText, answer});
    } else {
      driver_.Expect({BoxAnswer::Kind::kPress, console::DialogAnswerFor(request, answer).button});
    }
    return real_.ShowDialog(request);
  }

 private:
  std::string Next() {
    if (answers_.empty()) return "";
    std::string answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

  services::Dialogs& real_;
  BoxDriver& driver_;
  Report report_;
  std::deque<std::string> answers_;
};

// Sees the input the link gives the window after the window's own input filter has: input it
// does not see was kept from the movie by that filter.
class InputWitness : public QObject {
 public:
  // Sends `event` to `target`; false when the window's input filter kept it.
  bool Deliver(QObject* target, QEvent* event) {
    expected_ = event;
    seen_ = false;
    QApplication::sendEvent(target, event);
    expected_ = nullptr;
    return seen_;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event == expected_) seen_ = true;
    return false;
  }

 private:
  QEvent* expected_ = nullptr;
  bool seen_ = false;
};

InputWitness& Witness() {
  static InputWitness* witness = [] {
    auto* w = new InputWitness;
    qApp->installEventFilter(w);  // before any window's own filter, so it runs after it
    return w;
  }();
  return *witness;
}

Qt::MouseButton QtButton(window::MouseButton button) {
  switch (button) {
    case window::MouseButton::kLeft: return Qt::LeftButton;
    case window::MouseButton::kRight: return Qt::RightButton;
    case window::MouseButton::kMiddle: return Qt::MiddleButton;
    default: return Qt::NoButton;
  }
}

// The input a user gives, as the window receives it: keys to the window's focus, the mouse and
// dropped files to the player at the given screen position. False when the window's input filter
// kept it from the movie.
bool GiveInput(MainWindow& window, const window::InputEvent& e) {
  using Kind = window::InputEvent::Kind;
  QWidget* player = window.Player().Widget();
  QWidget* focus = window.focusWidget() ? window.focusWidget() : player;
  const QPointF global(e.cursor.x, e.cursor.y);
  const QPointF local = player->mapFromGlobal(global);
  // The mouse is where the user moved it: the filter compares positions with the cursor's.
  if (e.kind == Kind::kMouseMove || e.kind == Kind::kButtonDown || e.kind == Kind::kButtonUp)
    QCursor::setPos(e.cursor.x, e.cursor.y);
  switch (e.kind) {
    case Kind::kEscapeDown: {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      return Witness().Deliver(focus, &key);
    }
    case Kind::kCharacter: {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
      return Witness().Deliver(focus, &key);
    }
    case Kind::kMouseMove:
    case Kind::kButtonDown:
    case Kind::kButtonUp: {
      const Qt::MouseButton button = e.kind == Kind::kMouseMove ? Qt::NoButton : QtButton(e.button);
      const QEvent::Type type = e.kind == Kind::kMouseMove    ? QEvent::MouseMove
                                : e.kind == Kind::kButtonDown ? QEvent::MouseButtonPress
                                                              : QEvent::MouseButtonRelease;
      QMouseEvent mouse(type, local, global, button, e.kind == Kind::kButtonDown ? button : Qt::NoButton,
                        Qt::NoModifier);
      return Witness().Deliver(player, &mouse);
    }
    case Kind::kFocusLost: {
      QEvent deactivate(QEvent::WindowDeactivate);
      return Witness().Deliver(&window, &deactivate);
    }
    case Kind::kDrop: {
      QMimeData files;
      QList<QUrl> urls;
      for (const std::string& path : e.paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
      files.setUrls(urls);
      // Dragged in first, as the desktop does before it drops.
      QDragEnterEvent enter(local.toPoint(), Qt::CopyAction, &files, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(player, &enter);
      QDropEvent drop(local, Qt::CopyAction, &files, Qt::NoButton, Qt::NoModifier, QEvent::Drop);
      return Witness().Deliver(player, &drop);
    }
  }
  return true;
}

BoxDriver& Driver() {
  static BoxDriver* driver = [] {
    auto* d = new BoxDriver;
    qApp->installEventFilter(d);
    return d;
  }();
  return *driver;
}

}  // namespace

// One console's window, with the watchers between it and the commands.
class ConsoleSession {
 public:
  std::unique_ptr<console::ObservedPlayer> player;
  std::unique_ptr<console::ObservedWindow> window;
  std::unique_ptr<console::ObservedDesktop> desktop;
  std::unique_ptr<AnsweringDialogs> dialogs;
  std::unique_ptr<services::Services> services;
  // Off while the window is made: what the settings do to it then is its start, not a change.
  bool reporting = false;
  std::unique_ptr<MainWindow> mainWindow;  // last, so that it goes first
};

QString ConsoleLinkPath() { return qEnvironmentVariable("LUMENFORGE_CONSOLE"); }

ConsoleLink::ConsoleLink(const QString& runtimeDir, SingleInstanceGuard& guard)
    : runtimeDir_(runtimeDir), guard_(guard), startFolder_(QDir::currentPath()) {}

ConsoleLink::~ConsoleLink() {
  SetQuitAction(nullptr);
  session_.reset();
}

int ConsoleLink::Run(const QString& path) {
  Driver().SetReport([this](const std::string& text) { Send(console::ErrorLine(text)); });
  Driver().SetFrameArrived([this] { return callsStarted_ >= callsIssued_; });
  Witness();
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(path);
  if (!server_->listen(path)) {
    std::fprintf(stderr, "console link: cannot listen on %s: %s\n", path.toLocal8Bit().constData(),
                 server_->errorString().toLocal8Bit().constData());
    return 1;
  }
  connect(server_, &QLocalServer::newConnection, this, &ConsoleLink::OnConnection);
  connect(qApp, &QCoreApplication::aboutToQuit, this, &ConsoleLink::Ended);
  return QApplication::exec();
}

void ConsoleLink::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (client_) {
      socket->disconnectFromServer();  // one console at a time
      socket->deleteLater();
      continue;
    }
    client_ = socket;
    input_.clear();
    connect(socket, &QLocalSocket::readyRead, this, &ConsoleLink::OnReadable);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void ConsoleLink::OnReadable() {
  if (!client_) return;
  input_ += client_->readAll();
  if (handling_) return;  // the message being handled turned the event loop: the rest comes after it
  handling_ = true;
  for (qsizetype newline; (newline = input_.indexOf('\n')) >= 0;) {
    const QByteArray line = input_.left(newline);
    input_.remove(0, newline + 1);
    Handle(QJsonDocument::fromJson(line).array());
  }
  handling_ = false;
}

void ConsoleLink::Send(const QByteArray& line) {
  if (!client_) return;
  client_->write(line + '\n');
  client_->flush();
}

void ConsoleLink::Send(const console::EventLine& line) { Send(line.Json()); }

// Once what the message queued has run too: a close the window queued for itself, for one. A
// window that has closed meanwhile ends the program, and the console hears that first.
void ConsoleLink::Idle() {
  QMetaObject::invokeMethod(
      this, [this] { SayIdle(); }, Qt::QueuedConnection);
}

void ConsoleLink::SayIdle() {
  // A close whose rules are being decided (the movie sent to the exit label, a fade out) waits
  // in the event loop, which reaches this: the console hears of it once the close is decided.
  if (session_ && session_->mainWindow && session_->mainWindow->Families().Lifecycle().Closing()) {
    QTimer::singleShot(10, this, [this] { SayIdle(); });
    return;
  }
  if (windowClosed_) Send(QByteArrayLiteral(R"({"link":"ended"})"));
  Send(QByteArrayLiteral(R"({"link":"idle"})"));
}

void ConsoleLink::Ended() {
  Send(QByteArrayLiteral(R"({"link":"ended"})"));
  if (client_) client_->waitForBytesWritten(1000);
}

void ConsoleLink::Handle(const QJsonArray& message) {
  const QString kind = message.at(0).toString();
  if (kind == "hello") {
    Send(QJsonDocument(QJsonObject{{"link", "hello"},
                                   {"key", qEnvironmentVariable("LUMENFORGE_CONSOLE_KEY")},
                                   {"pid", static_cast<qint64>(::getpid())}})
             .toJson(QJsonDocument::Compact));
    return;
  }
  if (kind == "quit") return QCoreApplication::quit();
  if (kind == "start") return Start(message.at(1).toBool());
  if (!session_ || !session_->mainWindow) {
    Send(console::ErrorLine("player mode: no window yet"));
    return Idle();
  }
  MainWindow& window = *session_->mainWindow;
  const std::string first = message.at(1).toString().toStdString();
  if (kind == "answer") {
    session_->dialogs->Queue(first);
  } else if (kind == "unset") {
    try {
      window.Player().CallMovieFunction(console::kMovieUnsetFunction, {{std::string(player::MainTimelineName(first))}});
    } catch (const std::exception&) {
      // A movie without its functions has no variables to unset.
    }
  } else if (kind == "set") {
    try {
      window.Player().SetVariable(first, message.at(2).toString().toStdString());
    } catch (const std::exception&) {
    }
  } else if (kind == "activate") {
    return Activate(kActivationWaitMs / 10);
  } else if (kind == "input") {
    Input(message.at(1).toObject());
  } else if (kind == "click") {
    Click(message.at(1).toObject());
  } else if (kind == "close") {
    window.close();
  } else if (kind == "calls") {
    return Calls(message.at(1).toArray());
  } else if (kind == "poll") {
    window.CommandBridge().OnCommand(first, message.at(2).toString().toStdString());
  } else if (kind == "get") {
    std::optional<std::string> value;
    try {
      value = window.Player().GetVariables({first}).at(0);
    } catch (const std::exception&) {
    }
    Send(console::ValueLine(first, value));
  } else if (kind == "window") {
    Window();
  } else {
    Send(console::ErrorLine("player mode does not take \"" + kind.toStdString() + "\" requests yet"));
  }
  Idle();
}

// Each console finds the program as it started: a fresh window, the environment, the current
// folder and the desktop's panels as they were.
void ConsoleLink::Start(bool trapErrors) {
  callsIssued_ = callsStarted_ = callsRunning_ = 0;
  windowClosed_ = false;
  session_.reset();
  platform::RestoreEnvironment();
  QDir::setCurrent(startFolder_);
  X11HideDocks(false);
  session_ = std::make_unique<ConsoleSession>();
  session_->mainWindow = std::make_unique<MainWindow>(runtimeDir_, this);
  MainWindow& window = *session_->mainWindow;
  window.CommandBridge().State().trapErrors = trapErrors;
  guard_.SetWindow(&window);
  SetQuitAction([&window] { window.EndNow(); });
  window.OnWindowCreated();
  session_->reporting = true;
  window.ShowAsConfigured();
  WaitForHelper(kHelperWaitMs / 10);
}

// The console's calls need the movie's functions, which the helper's start makes reachable.
void ConsoleLink::WaitForHelper(int triesLeft) {
  if (!session_ || !session_->mainWindow) return;
  if (session_->mainWindow->Player().HelperReady()) return Idle();
  if (triesLeft == 0) {
    Send(console::ErrorLine("player mode: the movie did not start within " + std::to_string(kHelperWaitMs / 1000) +
                            " seconds"));
    return Idle();
  }
  QTimer::singleShot(10, this, [this, triesLeft] { WaitForHelper(triesLeft - 1); });
}

void ConsoleLink::Calls(const QJsonArray& calls) {
  std::vector<std::vector<std::string>> lists;
  for (const QJsonValue& call : calls) {
    const QJsonArray pair = call.toArray();
    lists.push_back({pair.at(0).toString().toStdString(), pair.at(1).toString().toStdString()});
  }
  callsIssued_ = callsRunning_ = static_cast<int>(lists.size());
  callsStarted_ = 0;
  try {
    session_->mainWindow->Player().CallMovieFunction(console::kMovieCallFunction, lists);
  } catch (const std::exception& e) {
    callsIssued_ = callsRunning_ = 0;
    Send(console::ErrorLine(std::string("player mode: the movie could not issue the calls: ") + e.what()));
    Idle();
  }
}

void ConsoleLink::Input(const QJsonObject& input) {
  std::string problem;
  const QPoint cursor = QCursor::pos();
  const std::optional<window::InputEvent> event = console::ReadInput(input, {cursor.x(), cursor.y()}, &problem);
  if (!event) return Send(console::ErrorLine("bad request: " + problem));
  const bool reachedTheMovie = GiveInput(*session_->mainWindow, *event);
  Send(console::InputLine(input, !reachedTheMovie));
}

// A menu item chosen, or the balloon clicked, on the real menus and tray icon.
void ConsoleLink::Click(const QJsonObject& click) {
  QtWindowHost& host = session_->mainWindow->WindowHost();
  if (click.value("menu").toString() == "balloon") {
    if (QSystemTrayIcon* tray = host.TrayIcon()) emit tray->messageClicked();
    return;
  }
  std::string problem;
  const auto item = console::FindMenuItem(session_->window->State().menus, click, &problem);
  if (!item) return Send(console::ErrorLine("bad request: " + problem));
  QMenu* menu = host.MenuShown(item->menu, item->header);
  QAction* action = menu ? menu->actions().value(item->index) : nullptr;
  if (action) action->trigger();
}

// The user brings the window to the front; the request is done once the window manager has
// made it the active window (a window that already is one is not activated again).
void ConsoleLink::Activate(int triesLeft) {
  if (!session_ || !session_->mainWindow) return Idle();
  MainWindow& window = *session_->mainWindow;
  if (triesLeft == kActivationWaitMs / 10) BringToFront(&window);
  if (window.isActiveWindow() || triesLeft == 0) return Idle();
  QTimer::singleShot(10, this, [this, triesLeft] { Activate(triesLeft - 1); });
}

void ConsoleLink::WindowClosed(const MainWindow& window) {
  if (!session_ || session_->mainWindow.get() != &window) return;  // a console's window that went before
  session_->window->MarkClosed();
  windowClosed_ = true;  // said with the next idle, once the close has run to its end
}

void ConsoleLink::CommandRan(const std::string& command) {
  if (!session_ || !session_->mainWindow) return;
  Send(console::DoneLine(command, console::KnownCall(session_->mainWindow->CommandTable(), command)));
  // An error box answered Abort ends the program as soon as the command has returned.
  if (session_->mainWindow->Ending()) Send(QByteArrayLiteral(R"({"link":"ended"})"));
  if (callsRunning_ > 0 && --callsRunning_ == 0) Idle();
}

// The window's state; its caption as the window manager shows it.
void ConsoleLink::Window() {
  services::WindowState state = session_->window->State();
  const auto id = static_cast<uint64_t>(session_->mainWindow->winId());
  for (const services::TopLevelWindow& w : X11Windows())
    if (w.handle == id) state.caption = w.title;
  console::EventLine line("window");
  console::AddWindowFields(line, state, console::AllWindowFields());
  Send(line);
}

services::PlayerControl& ConsoleLink::CommandPlayer(player::RufflePlayer& player) {
  session_->player = std::make_unique<console::ObservedPlayer>(
      player, [this](const player::PlayerEvent& e) { Send(console::PlayerEventLine(e)); });
  return *session_->player;
}

services::Services& ConsoleLink::CommandServices(services::Services& real) {
  session_->window = std::make_unique<console::ObservedWindow>(
      real.window, real.views, [this](const services::WindowState& state, const std::vector<std::string>& changed) {
        if (!session_->reporting) return;
        console::EventLine line("window");
        console::AddWindowFields(line, state, changed);
        Send(line);
      });
  session_->desktop = std::make_unique<console::ObservedDesktop>(
      real.desktop, [this](const console::DesktopState& state, const std::vector<std::string>& changed) {
        if (!session_->reporting) return;
        console::EventLine line("desktop");
        console::AddDesktopFields(line, state, changed);
        Send(line);
      });
  session_->dialogs = std::make_unique<AnsweringDialogs>(real.dialogs, Driver(),
                                                         [this](const console::EventLine& line) { Send(line); });
  session_->services = std::make_unique<services::Services>(services::Services{
      *session_->dialogs, *session_->window, *session_->desktop, real.loop, *session_->window, real.screen});
  return *session_->services;
}

// What the console opens or changes nothing for, as in the headless console.
void ConsoleLink::FamiliesBuilt(families::CommandFamilies& families) {
  families.System().SetSession(std::make_unique<system::ReportingSession>(
      [this](const std::string& event, const std::string& value) { Send(console::SessionEventLine(event, value)); }));
  families.Http().SetUrlOpener([this](const std::string& url) { Send(console::OpenUrlLine(url)); });
  families.ActiveX().SetDocumentOpener([this](const std::string& path) { Send(console::OpenDocumentLine(path)); });
}

}  // namespace lf::app
