#include "player/qt_page_channel.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEnginePage>
#include <memory>

#include <stdexcept>
#include "player/host_page.h"

namespace lf::player {

// Console lines of the page are the page's messages to us.
class PageChannel::ConsolePage : public QWebEnginePage {
 public:
  ConsolePage(PageChannel* owner, QWebEngineProfile* profile) : QWebEnginePage(profile, owner), owner_(owner) {}

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override {
    owner_->OnConsoleLine(message);
  }
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return owner_->AcceptNavigation(url, isMainFrame);
  }

 private:
  PageChannel* owner_;
};

PageChannel::PageChannel(QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), page_(new ConsolePage(this, profile)) {}

PageChannel::~PageChannel() { delete page_; }

QWebEnginePage* PageChannel::Page() const { return page_; }

void PageChannel::Load(const QUrl& hostPage) {
  hostPage_ = hostPage;
  page_->load(hostPage);
}

bool PageChannel::AcceptNavigation(const QUrl& url, bool isMainFrame) {
  if (!isMainFrame || url.adjusted(QUrl::RemoveFragment) == hostPage_) return true;
  // Only addresses a browser handles leave the program: others could start any program
  // that claims their scheme or file type.
  static const QStringList kBrowserSchemes = {"http", "https", "mailto"};
  const QString shown = url.toDisplayString(QUrl::RemoveUserInfo);
  if (!kBrowserSchemes.contains(url.scheme())) {
    if (handlers_.log) handlers_.log("navigation ignored: " + shown.toStdString());
    return false;
  }
  if (handlers_.log) handlers_.log("opened in the browser: " + shown.toStdString());
  if (opener_) {
    opener_(url);
  } else {
    QDesktopServices::openUrl(url);
  }
  return false;
}

void PageChannel::OnConsoleLine(const QString& line) {
  static const QString marker = QString::fromLatin1(kPageMessageMarker);
  if (line.startsWith(marker)) {
    if (handlers_.message) handlers_.message(QJsonDocument::fromJson(line.mid(marker.size()).toUtf8()).array());
  } else if (handlers_.log) {
    handlers_.log("page: " + line.toStdString());  // script errors of the page itself
  }
}

void PageChannel::Run(const QString& script) { page_->runJavaScript(script); }

QJsonValue PageChannel::Call(const QString& script) {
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
    QTimer::singleShot(callTimeoutMs_, &loop, &QEventLoop::quit);
    // Neither the user's input nor data arriving on sockets and devices (a serial line, a
    // transfer, a datagram) is handled inside a call: their handlers would write the movie's
    // variables in the middle of the command that is writing them.
    loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
  }
  state->loop = nullptr;
  if (!state->done) {
    if (handlers_.log) handlers_.log("the page did not answer: " + script.left(80).toStdString());
    throw std::runtime_error("The player did not answer within " +
                             QString::number(callTimeoutMs_ / 1000.0).toStdString() + " seconds");
  }
  const QJsonDocument document = QJsonDocument::fromJson(state->result.toUtf8());
  if (!document.isObject()) throw std::runtime_error("The player gave an answer that cannot be read");
  const QJsonObject answer = document.object();
  if (!answer.value("ok").toBool()) {
    const std::string reason = answer.value("e").toString().toStdString();
    if (handlers_.log) handlers_.log("call failed: " + reason);
    throw std::runtime_error("The player could not carry out the call: " + reason);
  }
  return answer.value("v");
}

}  // namespace lf::player
