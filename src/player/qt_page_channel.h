#pragma once
// The channel to the host page in the embedded browser: scripts go in, and the
// page's messages come back as console lines that start with a marker.
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

class QWebEnginePage;
class QWebEngineProfile;

namespace lf::player {

class PageChannel : public QObject {
 public:
  struct Handlers {
    std::function<void(const QJsonArray& message)> message;  // a marked message of the page
    std::function<void(const std::string& line)> log;        // any other console line
  };

  PageChannel(QWebEngineProfile* profile, QObject* parent);
  ~PageChannel() override;

  QWebEnginePage* Page() const;
  void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
  // Where the page sends addresses the movie navigates to; the default browser
  // unless set.
  void SetUrlOpener(std::function<void(const QUrl&)> opener) { opener_ = std::move(opener); }

  // Shows the host page. The page stays: a navigation of the main frame anywhere else
  // (a getURL into "_self") opens http, https and mailto addresses in the browser and
  // goes nowhere otherwise.
  void Load(const QUrl& hostPage);
  // How long Call waits for the page's answer.
  void SetCallTimeout(int ms) { callTimeoutMs_ = ms; }

  // Runs a script without waiting for it.
  void Run(const QString& script);
  // Runs a script that answers the JSON text {"ok":true,"v":value} or {"ok":false,"e":text}
  // and waits for the answer with an event loop that excludes user input. Gives the value;
  // throws std::runtime_error saying what happened when the page does not answer in
  // time, the call fails or the answer cannot be read.
  QJsonValue Call(const QString& script);

 private:
  class ConsolePage;
  void OnConsoleLine(const QString& line);
  bool AcceptNavigation(const QUrl& url, bool isMainFrame);

  ConsolePage* page_;
  Handlers handlers_;
  std::function<void(const QUrl&)> opener_;
  QUrl hostPage_;
  int callTimeoutMs_ = 5000;
};

}  // namespace lf::player
