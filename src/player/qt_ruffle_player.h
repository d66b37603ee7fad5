#pragma once
// The real player control: Ruffle's web build in a QWebEngineView, served by a
// loopback HTTP server of our own, with a helper movie loaded into a high level
// that gives C++ synchronous access to the movie's variables and timeline.
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "player/host_page.h"
#include "player/player_control.h"

class QWebEngineView;
class QWidget;

namespace lf::player {

class LocalServer;
class RufflePage;

class RufflePlayer : public QObject, public PlayerControl {
  Q_OBJECT
 public:
  // `runtimeDir` holds ruffle.js and its files.
  RufflePlayer(QWidget* parent, const QString& runtimeDir);
  ~RufflePlayer() override;

  QWidget* Widget() const;
  // Sink for the movie's trace() output and the player's own log lines.
  void SetTraceSink(std::function<void(const std::string&)> sink) { trace_ = std::move(sink); }
  bool HelperReady() const { return helperReady_; }

  // Reads several variables in one round trip; nullopt for missing or undefined ones.
  std::vector<std::optional<std::string>> GetVariables(const std::vector<std::string>& names) override;

  void PrefetchVariables(const std::vector<std::string>& names);
  void ForgetPrefetched() { prefetched_.clear(); }

  void Play() override;
  void GotoFrame(int frame) override;
  int FlashVersion() override;
  void LoadMovie(int level, const std::string& url) override;
  void TGotoLabel(const std::string& target, const std::string& label) override;
  void SetVariable(const std::string& name, const std::string& value) override;
  std::string GetVariable(const std::string& name) override;

  void SetMovie(const std::string& path) override;
  std::string Movie() const override { return movie_; }
  void SetLoop(bool loop) override { config_.loop = loop; }
  bool Loop() const override { return config_.loop; }
  int FrameNum() override;
  void SetScaleMode(int mode) override;
  int ScaleMode() const override { return scaleMode_; }
  void SetWMode(const std::string& mode) override;
  std::string WMode() const override { return wmode_; }
  void SetMenu(bool fullMenu) override { config_.menu = fullMenu; }
  bool Menu() const override { return config_.menu; }
  void SetBase(const std::string& base) override { base_ = base; }
  std::string Base() const override { return base_; }
  void SetScale(const std::string& scale) override;
  std::string Scale() const override { return scale_; }
  void SetBGColor(const std::string& color) override;
  std::string BGColor() const override { return bgColor_; }
  void SetQuality2(const std::string& quality) override;
  std::string Quality2() const override { return quality_; }

 private:
  friend class RufflePage;
  void OnPageMessage(const QString& json);
  void OnHelperReady();
  void StartLoad();
  QString MapBase(const std::string& base);
  // One synchronous call into the page; throws VariableError when the helper
  // is missing or the call fails.
  QJsonValue Call(const QString& script);
  // Sets variables in one call into the page.
  void WriteVariables(const std::vector<std::pair<std::string, std::string>>& writes);
  bool WaitForHelper();
  void QueueCommand(std::string command, std::string args);
  void FlushCommands();
  void Log(const std::string& line);

  LocalServer* server_;
  RufflePage* page_;
  QPointer<QWebEngineView> view_;
  std::function<void(const std::string&)> trace_;

  RuffleConfig config_;
  QString movieUrl_;
  std::string movie_, wmode_ = "Window", base_, scale_ = "ShowAll", bgColor_, quality_ = "High";
  int scaleMode_ = kScaleShowAll;

  bool pageReady_ = false;
  bool loadScheduled_ = false;
  bool loadStarted_ = false;
  bool helperReady_ = false;
  bool helperUnavailable_ = false;  // no helper will come: variable access fails at once
  int waitDepth_ = 0;               // nested variable waits in progress
  bool flushScheduled_ = false;
  std::map<std::string, std::string> initialVariables_;             // set before the movie loads
  std::vector<std::pair<std::string, std::string>> pendingWrites_;  // set before the helper is ready
  std::deque<std::pair<std::string, std::string>> pendingCommands_;
  std::map<std::string, std::optional<std::string>> prefetched_;  // read for the running command
};

}  // namespace lf::player
