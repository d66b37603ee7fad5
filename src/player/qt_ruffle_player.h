#pragma once
// The real player control: Ruffle's web build in a QWebEngineView, served by a
// loopback HTTP server of our own, with a helper movie loaded into a high level
// that gives C++ synchronous access to the movie's variables and timeline.
// The pieces: PlayerServer (server, token, port), PageChannel (scripts in, messages
// out), CommandQueue (fscommand delivery) and PlayerProperties (settings mapping).
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "player/command_queue.h"
#include "player/player_properties.h"
#include "services/player_control.h"

class QJsonArray;
class QUrl;
class QWebEngineView;
class QWidget;

namespace lf::player {

class PageChannel;
class PlayerServer;

class RufflePlayer : public QObject, public services::PlayerControl {
  Q_OBJECT
 public:
  // `runtimeDir` holds ruffle.js and its files.
  RufflePlayer(QWidget* parent, const QString& runtimeDir);
  ~RufflePlayer() override;

  QWidget* Widget() const;
  // While set, the page stays shown when the view is hidden, so that the movie plays on (the
  // engine stops a hidden page's frames and the runtime pauses its movie).
  void SetPlaysWhileHidden(bool plays);
  // Sink for the movie's trace() output and the player's own log lines; no line
  // carries the server's token.
  void SetTraceSink(std::function<void(const std::string&)> sink) { trace_ = std::move(sink); }
  bool HelperReady() const { return helperReady_; }
  // Where addresses the movie navigates its own window to are opened; the default browser unless set.
  void SetUrlOpener(std::function<void(const QUrl&)> opener);

  // Calls a function the movie registered with ExternalInterface once for each list of
  // arguments, all in one turn of the page (so within one frame of the movie). Every text
  // arrives with one character in front, as the helper's do. Throws when the page fails.
  void CallMovieFunction(const std::string& name, const std::vector<std::vector<std::string>>& argumentLists);

  // Reads several variables in one round trip; nullopt for missing or undefined ones.
  std::vector<std::optional<std::string>> GetVariables(const std::vector<std::string>& names) override;

  void Play() override;
  void GotoFrame(int frame) override;
  int FlashVersion() override;
  void LoadMovie(int level, const std::string& url) override;
  void GoToLabel(const std::string& target, const std::string& label) override;
  void SetVariable(const std::string& name, const std::string& value) override;
  std::string GetVariable(const std::string& name) override;

  void SetMovie(const std::string& path) override;
  std::string Movie() const override { return movie_; }
  void SetLoop(bool loop) override { properties_.SetLoop(loop); }
  bool Loop() const override { return properties_.Loop(); }
  int FrameNum() override;
  void SetScaleMode(int mode) override { properties_.SetScaleMode(mode); }
  int ScaleMode() const override { return properties_.ScaleMode(); }
  void SetWMode(const std::string& mode) override;
  std::string WMode() const override { return properties_.WMode(); }
  void SetMenu(bool fullMenu) override { properties_.SetMenu(fullMenu); }
  // Whether the right button may open the runtime's own menu; read when the movie loads.
  void SetRuntimeContextMenu(bool on) { properties_.SetRuntimeContextMenu(on); }
  bool Menu() const override { return properties_.Menu(); }
  void SetBase(const std::string& base) override;
  std::string Base() const override { return properties_.Base(); }
  void SetScale(const std::string& scale) override { properties_.SetScale(scale); }
  std::string Scale() const override { return properties_.Scale(); }
  void SetBGColor(const std::string& color) override { properties_.SetBGColor(color); }
  std::string BGColor() const override { return properties_.BGColor(); }
  void SetQuality(const std::string& quality) override { properties_.SetQuality(quality); }
  std::string Quality2() const override { return properties_.Quality2(); }

 private:
  void OnPageMessage(const QJsonArray& message);
  void OnHelperReady();
  void StartLoad();
  // One synchronous call into the page; throws VariableError when the helper is missing
  // and the channel's own error when the call itself fails.
  QJsonValue Call(const QString& script);
  // Sets variables in one call into the page.
  void WriteVariables(const std::vector<std::pair<std::string, std::string>>& writes);
  bool WaitForHelper();
  void GiveUpOnHelper();
  bool HelperSettled() const { return helperReady_ || helperUnavailable_; }
  void Log(const std::string& line);
  void Emit(const std::string& line);

  PlayerServer* server_;
  PageChannel* channel_;
  QPointer<QWebEngineView> view_;
  std::function<void(const std::string&)> trace_;
  PlayerProperties properties_;
  CommandQueue commands_;

  QString movieUrl_;
  std::string movie_;
  bool pageReady_ = false;
  bool loadScheduled_ = false;
  bool loadStarted_ = false;
  bool helperReady_ = false;
  bool helperUnavailable_ = false;  // no helper will come: variable access fails at once
  bool playsWhileHidden_ = false;
  VariableList initialVariables_;  // set before the movie loads, in the order they were set
  std::vector<std::pair<std::string, std::string>> pendingWrites_;  // set before the helper is ready
};

}  // namespace lf::player
