#include "player/qt_ruffle_player.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>
#include <unistd.h>

#include "player/helper_movie.h"
#include "player/qt_local_server.h"

namespace lf::player {

namespace {
constexpr int kHelperWaitMs = 5000;  // how long commands and reads wait for the helper movie
constexpr int kCallTimeoutMs = 5000;  // a page that stops answering fails the call
const QString kHelperPath = QStringLiteral("lumenforge-helper.swf");

QString Js(const std::string& text) { return QString::fromStdString(JsString(text)); }

// A port that stays the same for this program and user, below the range the
// system hands out for outgoing connections (FNV-1a: the same in every run).
quint16 PreferredPort() {
  const QByteArray key = QCoreApplication::applicationName().toUtf8() + '/' + QByteArray::number(::getuid());
  uint32_t hash = 2166136261u;
  for (const char c : key) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return static_cast<quint16>(20000 + hash % 12000);
}
// The secret path segment of this projector's server, kept private in its data
// folder so that the movie's address stays the same; a fresh one when it cannot be kept.
QString ProjectorToken() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QFile file(folder + "/server-token");
  if (file.open(QIODevice::ReadOnly)) {
    const QString token = QString::fromLatin1(file.readAll()).trimmed();
    static const QRegularExpression hex("^[0-9a-f]{32}$");
    if (hex.match(token).hasMatch() && file.permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser))
      return token;
    file.close();
  }
  const QString token = RandomToken();
  QDir().mkpath(folder);
  QSaveFile out(file.fileName());
  if (out.open(QIODevice::WriteOnly) && out.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
    out.write(token.toLatin1());
    out.commit();
  }
  return token;
}

}  // namespace

// Console lines of the page are the page's messages to us.
class RufflePage : public QWebEnginePage {
 public:
  RufflePage(RufflePlayer* owner, QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent), owner_(owner) {}

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                const QString&) override {
    static const QString marker = QString::fromLatin1(kPageMessageMarker);
    if (message.startsWith(marker)) {
      owner_->OnPageMessage(message.mid(marker.size()));
    } else {
      owner_->Log("page: " + message.toStdString());  // script errors of the page itself
    }
  }
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    // Only the player page itself is shown in this view; links open elsewhere.
    return !isMainFrame || url.scheme() == "http";
  }

 private:
  RufflePlayer* owner_;
};

RufflePlayer::RufflePlayer(QWidget* parent, const QString& runtimeDir)
    : QObject(parent), server_(new LocalServer(ProjectorToken(), this)) {
  // The movie's shared objects live in the page's storage under the movie's
  // address: a stable port, token and movie path keep them from run to run.
  server_->Start(PreferredPort());
  server_->AddBytes("index.html", QByteArray::fromStdString(BuildHostPage("ruffle/")), "text/html; charset=utf-8");
  server_->AddFolder("ruffle", runtimeDir);
  const std::vector<uint8_t> helper = BuildHelperMovie();
  server_->AddBytes(kHelperPath, QByteArray(reinterpret_cast<const char*>(helper.data()), qsizetype(helper.size())),
                    "application/x-shockwave-flash");

  view_ = new QWebEngineView(parent);
  // A profile of our own keeps the movie's shared objects and the browser cache
  // between runs (the default profile forgets everything).
  auto* profile = new QWebEngineProfile(QStringLiteral("player"), this);
  page_ = new RufflePage(this, profile, this);
  page_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  page_->setBackgroundColor(Qt::black);
  view_->setPage(page_);
  view_->setContextMenuPolicy(Qt::NoContextMenu);  // the movie's own menu comes from Ruffle
  view_->load(QUrl(server_->BaseUrl() + "index.html"));
}

RufflePlayer::~RufflePlayer() {
  // The view goes first, then its page, then the profile the page lives in.
  delete view_.data();
  delete page_;
}

QWidget* RufflePlayer::Widget() const { return view_; }

void RufflePlayer::Log(const std::string& line) {
  if (trace_) trace_("[player] " + line);
}

void RufflePlayer::OnPageMessage(const QString& json) {
  const QJsonArray message = QJsonDocument::fromJson(json.toUtf8()).array();
  const QString kind = message.at(0).toString();
  if (kind == "page") {
    Log("page ready");
    pageReady_ = true;
    if (loadScheduled_) StartLoad();
  } else if (kind == "fscommand") {
    QueueCommand(message.at(1).toString().toStdString(), message.at(2).toString().toStdString());
  } else if (kind == "ready") {
    // Calls into the page cannot wait inside its own message: continue on the next turn.
    QTimer::singleShot(0, this, [this] { OnHelperReady(); });
  } else if (kind == "trace") {
    if (trace_) trace_(message.at(1).toString().toStdString());
  } else if (kind == "log" || kind == "loaderror") {
    Log(message.at(1).toString().toStdString());
  } else if (kind == "loaded") {
    Log("movie loaded");
  }
}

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
  FlushCommands();
}

void RufflePlayer::SetMovie(const std::string& path) {
  movie_ = path;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot open file \"" + path + "\"");
  const QByteArray raw = file.readAll();
  std::vector<uint8_t> bytes(raw.begin(), raw.end());
  std::string error;
  const QString helperUrl = server_->BaseUrl() + kHelperPath;
  if (auto injected = InjectHelper(bytes, helperUrl.toStdString(), &error)) {
    bytes = std::move(*injected);
    helperUnavailable_ = false;
  } else {
    Log("movie played without variable access: " + error);
    helperUnavailable_ = true;
  }
  const QString name = "movie/" + QCoreApplication::applicationName() + ".swf";
  server_->AddBytes(name, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                    "application/x-shockwave-flash");
  movieUrl_ = server_->BaseUrl() + name;
  helperReady_ = false;
  loadStarted_ = false;
  loadScheduled_ = true;
  // Properties and variables set in the same turn still go into the load.
  QTimer::singleShot(0, this, [this] {
    if (pageReady_) StartLoad();
  });
}

void RufflePlayer::StartLoad() {
  if (loadStarted_ || !loadScheduled_) return;
  loadStarted_ = true;
  config_.base = MapBase(base_).toStdString();
  const std::string script = BuildLoadScript(config_, movieUrl_.toStdString(), initialVariables_);
  initialVariables_.clear();
  page_->runJavaScript(QString::fromStdString(script));
}

QString RufflePlayer::MapBase(const std::string& base) {
  const QUrl url(QString::fromStdString(base));
  if (!url.isLocalFile()) return QString::fromStdString(base);
  server_->AddFolder("base", url.toLocalFile());
  return server_->BaseUrl() + "base/";
}

bool RufflePlayer::WaitForHelper() {
  if (helperReady_) return true;
  if (helperUnavailable_ || !loadScheduled_) return false;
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
  ++waitDepth_;
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  --waitDepth_;
  if (!helperReady_) {
    helperUnavailable_ = true;
    Log("the helper movie did not start: variables cannot be reached");
  }
  if (!pendingCommands_.empty()) QTimer::singleShot(0, this, [this] { FlushCommands(); });
  return helperReady_;
}

QJsonValue RufflePlayer::Call(const QString& script) {
  if (!WaitForHelper()) throw VariableError();
  struct CallState {
    QString result;
    bool done = false;
    QEventLoop* loop = nullptr;
  };
  auto state = std::make_shared<CallState>();
  QEventLoop loop;
  state->loop = &loop;
  page_->runJavaScript(script, [state](const QVariant& value) {
    state->result = value.toString();
    state->done = true;
    if (state->loop) state->loop->quit();
  });
  if (!state->done) {
    QTimer::singleShot(kCallTimeoutMs, &loop, &QEventLoop::quit);
    ++waitDepth_;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    --waitDepth_;
  }
  state->loop = nullptr;
  if (waitDepth_ == 0 && !pendingCommands_.empty()) QTimer::singleShot(0, this, [this] { FlushCommands(); });
  if (!state->done) {
    Log("the page did not answer: " + script.left(80).toStdString());
    throw VariableError();
  }
  const QJsonObject answer = QJsonDocument::fromJson(state->result.toUtf8()).object();
  if (!answer.value("ok").toBool()) {
    Log("call failed: " + answer.value("e").toString().toStdString());
    throw VariableError();
  }
  return answer.value("v");
}

std::vector<std::optional<std::string>> RufflePlayer::GetVariables(const std::vector<std::string>& names) {
  QJsonArray list;
  for (const auto& name : names) list.append(QString::fromStdString(RewriteRootPath(name)));
  const QJsonArray values =
      Call("lf.get(" + QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) + ")").toArray();
  std::vector<std::optional<std::string>> out;
  for (qsizetype i = 0; i < qsizetype(names.size()); ++i) {
    const QJsonValue v = values.at(i);
    out.push_back(v.isString() ? std::optional<std::string>(v.toString().toStdString()) : std::nullopt);
  }
  return out;
}

void RufflePlayer::PrefetchVariables(const std::vector<std::string>& names) {
  prefetched_.clear();
  if (names.empty() || !helperReady_) return;
  const auto values = GetVariables(names);
  for (size_t i = 0; i < names.size(); ++i) prefetched_[names[i]] = values[i];
}

std::string RufflePlayer::GetVariable(const std::string& name) {
  if (auto it = prefetched_.find(name); it != prefetched_.end()) {
    if (!it->second) throw VariableError();
    return *it->second;
  }
  auto values = GetVariables({name});
  if (!values[0]) throw VariableError();
  return *values[0];
}

void RufflePlayer::SetVariable(const std::string& name, const std::string& value) {
  prefetched_.clear();  // the movie changes: what was read may be stale
  const bool plainName = name.find_first_of(".:/") == std::string::npos;
  if (!loadStarted_ && plainName) {
    initialVariables_[name] = value;  // becomes a root variable before frame 1 runs
    return;
  }
  if (!helperReady_ && !helperUnavailable_) {
    pendingWrites_.emplace_back(name, value);
    return;
  }
  WriteVariables({{name, value}});
}

void RufflePlayer::WriteVariables(const std::vector<std::pair<std::string, std::string>>& writes) {
  QJsonArray pairs;
  for (const auto& [name, value] : writes)
    pairs.append(QJsonArray{QString::fromStdString(RewriteRootPath(name)), QString::fromStdString(value)});
  Call("lf.set(" + QString::fromUtf8(QJsonDocument(pairs).toJson(QJsonDocument::Compact)) + ")");
}

void RufflePlayer::Play() {
  prefetched_.clear();
  Call("lf.play()");
}

void RufflePlayer::GotoFrame(int frame) {
  prefetched_.clear();
  Call(QStringLiteral("lf.gotoFrame(%1)").arg(frame));
}

void RufflePlayer::TGotoLabel(const std::string& target, const std::string& label) {
  prefetched_.clear();
  Call("lf.gotoLabel(" + Js(RewriteRootPath(target)) + "," + Js(label) + ")");
}

void RufflePlayer::LoadMovie(int level, const std::string& url) {
  prefetched_.clear();
  Call(QStringLiteral("lf.loadMovie(%1,").arg(level) + Js(url) + ")");
}

int RufflePlayer::FrameNum() {
  try {
    return Call("lf.frame()").toInt();
  } catch (const std::exception&) {
    return 0;
  }
}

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

void RufflePlayer::SetScaleMode(int mode) {
  scaleMode_ = mode;
  config_.scale = mode == kScaleExactFit ? "exactFit" : "showAll";
}

void RufflePlayer::SetScale(const std::string& scale) {
  scale_ = scale;
  QString lower = QString::fromStdString(scale).toLower();
  config_.scale = lower == "noscale" ? "noScale" : lower == "exactfit" ? "exactFit" : "showAll";
}

void RufflePlayer::SetWMode(const std::string& mode) {
  wmode_ = mode;
  const bool transparent = QString::fromStdString(mode).compare("transparent", Qt::CaseInsensitive) == 0;
  config_.wmode = transparent ? "transparent" : "window";
  page_->setBackgroundColor(transparent ? Qt::transparent : Qt::black);
}

void RufflePlayer::SetBGColor(const std::string& color) {
  bgColor_ = color;
  const QString text = QString::fromStdString(color);
  bool ok = text.size() == 7 && text.startsWith('#');
  if (ok) text.mid(1).toUInt(&ok, 16);
  config_.backgroundColor = ok ? color : std::string();
}

void RufflePlayer::SetQuality2(const std::string& quality) {
  quality_ = quality;
  config_.quality = QString::fromStdString(quality).compare("low", Qt::CaseInsensitive) == 0 ? "low" : "high";
}

void RufflePlayer::QueueCommand(std::string command, std::string args) {
  pendingCommands_.emplace_back(std::move(command), std::move(args));
  if (!helperReady_ && !helperUnavailable_) {
    // Commands of the first frames wait for the helper, but not for ever.
    QTimer::singleShot(kHelperWaitMs, this, [this] {
      if (!helperReady_ && !helperUnavailable_) {
        helperUnavailable_ = true;
        Log("the helper movie did not start: variables cannot be reached");
      }
      FlushCommands();
    });
    return;
  }
  if (!flushScheduled_) {
    flushScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      flushScheduled_ = false;
      FlushCommands();
    });
  }
}

void RufflePlayer::FlushCommands() {
  if (!helperReady_ && !helperUnavailable_) return;
  while (!pendingCommands_.empty() && waitDepth_ == 0) {
    auto [command, args] = std::move(pendingCommands_.front());
    pendingCommands_.pop_front();
    Log("command " + command + " (" + args + ")");
    RaiseFSCommand(command, args);
  }
}

}  // namespace lf::player
