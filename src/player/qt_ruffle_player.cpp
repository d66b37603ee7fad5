/*
 * Plays a movie in Ruffle's web build inside a QWebEngineView and gives the host program
 * synchronous access to it. The constructor starts the loopback server, builds the page channel
 * and loads the host page. SetMovie injects the helper into the movie's bytes, serves them, and
 * starts the load once the page reports it is ready. Variable reads, writes and timeline commands
 * wait for the helper's "ready" message, then run one blocking script call each. Writes made
 * earlier are queued until then, and fscommands go through the command queue.
 */
#include "player/qt_ruffle_player.h"

#include <algorithm>

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/trace_log.h"
#include "player/helper_movie.h"
#include "player/host_page.h"
#include "player/qt_page_channel.h"
#include "player/qt_player_server.h"
#include "services/qt_run_soon.h"

namespace lf::player {

namespace {
constexpr int kHelperWaitMs = 5000;  // how long commands and reads wait for the helper movie

QString Js(const std::string& text) { return QString::fromStdString(JsString(text)); }

// Compact JSON of an array is also a valid JavaScript array literal, so it is pasted straight into
// the scripts below.
QString JsonText(const QJsonArray& array) {
  return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
}  // namespace

// The four queue hooks deliver a command, schedule a task, report whether the helper's fate is
// known, and give up on the helper when the queue's wait of kHelperWaitMs runs out.
RufflePlayer::RufflePlayer(QWidget* parent, const QString& runtimeDir)
    : QObject(parent),
      server_(new PlayerServer(runtimeDir, this)),
      commands_(CommandQueue::Hooks{
                    [this](const std::string& command, const std::string& args) {
                      Log("command " + command + " (" + args + ")");
                      RaiseFSCommand(command, args);
                    },
                    [this](int delayMs, std::function<void()> task) {
                      // A positive delay uses a timer; zero or less runs the task on the next turn
                      // of the event loop.
                      if (delayMs > 0) {
                        QTimer::singleShot(delayMs, this, std::move(task));
                      } else {
                        services::RunSoon(this, std::move(task));
                      }
                    },
                    [this] { return HelperSettled(); },
                    [this] { GiveUpOnHelper(); },
                },
                kHelperWaitMs) {
  // The token must be registered before anything can be logged, so that trace output never shows
  // it.
  platform::HideInTrace(server_->Token().toStdString());
  view_ = new QWebEngineView(parent);
  // A profile of our own keeps the movie's shared objects and the browser cache
  // between runs (the default profile forgets everything).
  auto* profile = new QWebEngineProfile(QStringLiteral("player"), this);
  channel_ = new PageChannel(profile, this);
  channel_->SetHandlers(
      {[this](const QJsonArray& message) { OnPageMessage(message); }, [this](const std::string& line) { Log(line); }});
  QWebEnginePage* page = channel_->Page();
  // Lets the movie's sound start without a click in the page.
  page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  page->setBackgroundColor(Qt::black);
  view_->setPage(page);
  // The engine hides the page together with the view; re-showing it keeps frames running while
  // playsWhileHidden_ is set.
  connect(page, &QWebEnginePage::visibleChanged, this, [this, page](bool visible) {
    if (!visible && playsWhileHidden_) page->setVisible(true);
  });
  view_->setContextMenuPolicy(Qt::NoContextMenu);  // the movie's own menu comes from Ruffle
  channel_->Load(server_->HostPageUrl());
}

// view_ is a QPointer, so if the parent widget already destroyed the view, data() is null and the
// delete does nothing.
RufflePlayer::~RufflePlayer() {
  // The view goes first, then its page, then the profile the page lives in.
  delete view_.data();
  delete channel_;
}

QWidget* RufflePlayer::Widget() const { return view_; }

void RufflePlayer::SetPlaysWhileHidden(bool plays) {
  playsWhileHidden_ = plays;
  if (plays) channel_->Page()->setVisible(true);
}

void RufflePlayer::SetUrlOpener(std::function<void(const QUrl&)> opener) { channel_->SetUrlOpener(std::move(opener)); }

// Every line, including the movie's own trace() text, has the token removed; lines are dropped
// when no sink is set.
void RufflePlayer::Emit(const std::string& line) {
  if (trace_) trace_(platform::RedactSecret(line, server_->Token().toStdString()));
}

void RufflePlayer::Log(const std::string& line) { Emit("[player] " + line); }

// The first element names the message kind, and unknown kinds are ignored. "page" starts a load
// that SetMovie scheduled before the page was ready.
void RufflePlayer::OnPageMessage(const QJsonArray& message) {
  const QString kind = message.at(0).toString();
  if (kind == "page") {
    Log("page ready");
    pageReady_ = true;
    if (loadScheduled_) StartLoad();
  } else if (kind == "fscommands") {
    // Each entry is a [command, args] pair, pushed in the order the page sent them.
    for (const QJsonValue& command : message.at(1).toArray()) {
      const QJsonArray pair = command.toArray();
      commands_.Push(pair.at(0).toString().toStdString(), pair.at(1).toString().toStdString());
    }
  } else if (kind == "ready") {
    // Calls into the page cannot wait inside its own message: continue on the next turn.
    services::RunSoon(this, [this] { OnHelperReady(); });
  } else if (kind == "trace") {
    Emit(message.at(1).toString().toStdString());
  } else if (kind == "log" || kind == "loaderror") {
    Log(message.at(1).toString().toStdString());
  } else if (kind == "loaded") {
    Log("movie loaded");
  }
}

// Early writes are sent before the queued fscommands are flushed, so handlers of those commands
// already see the written values. A failed write is logged and does not stop the flush.
void RufflePlayer::OnHelperReady() {
  helperReady_ = true;
  Log("helper ready: the movie's variables can be reached");
  if (!pendingWrites_.empty()) {
    const auto writes = std::move(pendingWrites_);
    pendingWrites_.clear();
    try {
      WriteVariables(writes);
    } catch (const std::exception&) {
      Log("early variables could not be set");
    }
  }
  commands_.Flush();
}

// Once set, WaitForHelper returns false at once and every Call throws VariableError, until the
// next SetMovie clears the flag.
void RufflePlayer::GiveUpOnHelper() {
  helperUnavailable_ = true;
  Log("the helper movie did not start: variables cannot be reached");
}

// Throws before touching any state but movie_ when the file cannot be read. A movie the helper
// cannot be injected into is still served and played, only without variable access.
void RufflePlayer::SetMovie(const std::string& path) {
  movie_ = path;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot open file \"" + path + "\"");
  const QByteArray raw = file.readAll();
  std::vector<uint8_t> bytes(raw.begin(), raw.end());
  std::string error;
  if (auto injected = InjectHelper(bytes, server_->HelperUrl().toStdString(), &error)) {
    bytes = std::move(*injected);
    helperUnavailable_ = false;
  } else {
    Log("movie played without variable access: " + error);
    helperUnavailable_ = true;
  }
  movieUrl_ = server_->ServeMovie(bytes);
  helperReady_ = false;
  loadStarted_ = false;
  loadScheduled_ = true;
  // Properties and variables set in the same turn still go into the load.
  QTimer::singleShot(0, this, [this] {
    if (pageReady_) StartLoad();
  });
}

// Reached from the "page" message and from SetMovie's zero timer; loadStarted_ makes the load run
// once per SetMovie. The initial variables are baked into the script, so they are cleared
// afterwards.
void RufflePlayer::StartLoad() {
  if (loadStarted_ || !loadScheduled_) return;
  loadStarted_ = true;
  const RuffleConfig config = properties_.Config(server_->MapBase(properties_.Base()).toStdString());
  const std::string script = BuildLoadScript(config, movieUrl_.toStdString(), initialVariables_);
  initialVariables_.clear();
  channel_->Run(QString::fromStdString(script));
}

// Without a scheduled movie there is nothing to wait for. The 5 ms poll ends the loop soon after
// OnHelperReady runs from the event loop. A timeout marks the helper unavailable, so later calls
// fail at once instead of waiting again.
bool RufflePlayer::WaitForHelper() {
  if (helperReady_) return true;
  if (helperUnavailable_ || !loadScheduled_) return false;
  {
    CommandQueue::WaitScope wait(commands_);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
      if (helperReady_) loop.quit();
    });
    deadline.start(kHelperWaitMs);
    poll.start(5);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!helperReady_) GiveUpOnHelper();
  return helperReady_;
}

QJsonValue RufflePlayer::Call(const QString& script) {
  if (!WaitForHelper()) throw services::VariableError();
  CommandQueue::WaitScope wait(commands_);
  return channel_->Call(script);
}

// Names and values are matched by position, so the result always has one entry per name. A value
// missing from the answer, or one that is not a string, gives nullopt.
std::vector<std::optional<std::string>> RufflePlayer::GetVariables(const std::vector<std::string>& names) {
  QJsonArray list;
  for (const auto& name : names) list.append(QString::fromStdString(RewriteRootPath(name)));
  const QJsonArray values = Call("lf.get(" + JsonText(list) + ")").toArray();
  std::vector<std::optional<std::string>> out;
  for (qsizetype i = 0; i < qsizetype(names.size()); ++i) {
    const QJsonValue v = values.at(i);
    out.push_back(v.isString() ? std::optional<std::string>(v.toString().toStdString()) : std::nullopt);
  }
  return out;
}

std::string RufflePlayer::GetVariable(const std::string& name) {
  auto values = GetVariables({name});
  if (!values[0]) throw services::VariableError();
  return *values[0];
}

// A name without '.', ':' or '/' set before the load starts, such as "score", is passed into the
// load script. A path such as "_root.a" or any later write waits in pendingWrites_ until the
// helper's fate is known, and is written directly after that.
void RufflePlayer::SetVariable(const std::string& name, const std::string& value) {
  const bool plainName = name.find_first_of(".:/") == std::string::npos;
  if (!loadStarted_ && plainName) {
    // Becomes a root variable before frame 1 runs; a second write keeps the first one's place.
    const auto it = std::find_if(initialVariables_.begin(), initialVariables_.end(),
                                 [&name](const auto& v) { return v.first == name; });
    if (it == initialVariables_.end()) {
      initialVariables_.emplace_back(name, value);
    } else {
      it->second = value;
    }
    return;
  }
  // Once the helper is known to be unavailable, HelperSettled is true and the write goes to
  // WriteVariables, where Call throws VariableError.
  if (!HelperSettled()) {
    pendingWrites_.emplace_back(name, value);
    return;
  }
  WriteVariables({{name, value}});
}

void RufflePlayer::WriteVariables(const std::vector<std::pair<std::string, std::string>>& writes) {
  QJsonArray pairs;
  for (const auto& [name, value] : writes)
    pairs.append(QJsonArray{QString::fromStdString(RewriteRootPath(name)), QString::fromStdString(value)});
  Call("lf.set(" + JsonText(pairs) + ")");
}

// All argument lists go in one script, so every call happens in the same turn of the page.
void RufflePlayer::CallMovieFunction(const std::string& name,
                                     const std::vector<std::vector<std::string>>& argumentLists) {
  QJsonArray lists;
  for (const auto& arguments : argumentLists) {
    QJsonArray list;
    for (const std::string& a : arguments) list.append(QString::fromStdString(a));
    lists.append(list);
  }
  Call("lf.callEach(" + Js(name) + "," + JsonText(lists) + ")");
}

void RufflePlayer::Play() { Call("lf.play()"); }

void RufflePlayer::GotoFrame(int frame) { Call(QStringLiteral("lf.gotoFrame(%1)").arg(frame)); }

void RufflePlayer::GoToLabel(const std::string& target, const std::string& label) {
  Call("lf.gotoLabel(" + Js(RewriteRootPath(target)) + "," + Js(label) + ")");
}

// Before any movie is scheduled, only the property changes; StartLoad maps it when the load
// starts.
void RufflePlayer::SetBase(const std::string& base) {
  properties_.SetBase(base);
  // The movie took its base at load; a local folder is re-pointed on the server, where the
  // movie's relative URLs go.
  if (loadScheduled_) server_->MapBase(base);
}

void RufflePlayer::LoadMovie(int level, const std::string& url) {
  Call(QStringLiteral("lf.loadMovie(%1,").arg(level) + Js(url) + ")");
}

// Any failure, including a missing helper or a timeout, reads as frame 0.
int RufflePlayer::FrameNum() {
  try {
    return Call("lf.frame()").toInt();
  } catch (const std::exception&) {
    return 0;
  }
}

// For "LNX 32,0,0,0" the text after the space is "32,0,0,0", and stoi stops at the comma, giving
// 32. The major version goes into the upper 16 bits, so the result is 32 << 16 = 2097152, the same
// value as the fallback.
int RufflePlayer::FlashVersion() {
  // The emulated player version, from the movie's own $version ("LNX 32,0,0,0").
  try {
    auto values = GetVariables({"$version"});
    if (values[0]) {
      const std::string& v = *values[0];
      const auto space = v.find(' ');
      if (space != std::string::npos) return std::stoi(v.substr(space + 1)) << 16;
    }
  } catch (const std::exception&) {
  }
  return 32 << 16;
}

// A transparent page background lets whatever lies behind the view show through where the movie is
// transparent.
void RufflePlayer::SetWMode(const std::string& mode) {
  properties_.SetWMode(mode);
  channel_->Page()->setBackgroundColor(properties_.Transparent() ? Qt::transparent : Qt::black);
}

}  // namespace lf::player
