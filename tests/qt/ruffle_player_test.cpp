// The real player control, driven directly: every member of PlayerControl against
// a movie played by Ruffle in a web view. Runs under Xvfb.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "player/qt_ruffle_player.h"
#include "swf/movie_script.h"

namespace {

using lf::player::RufflePlayer;
using lf::services::VariableError;

// Counted from 0, the labels "start", "three" and "five" fall on frames 0, 2 and 4. Each labelled
// frame sets a variable and stops, so the timeline stays wherever a jump leaves it.
constexpr const char* kMovie = R"(
size 200 100
rate 30
frame start
set x = "one"
stop
frame
frame three
set reached = "three"
stop
frame
frame five
set reached = "five"
stop
)";

// Loaded into level 5; its variable shows that it arrived.
constexpr const char* kLevelMovie = R"(
size 50 50
frame
set lv = "loaded"
stop
)";

// Turns the event loop until `done` holds or `ms` pass.
bool WaitUntil(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // Checks `done` once more after the loop, so a result that came during the last turn still
  // counts.
  return done();
}

// Returns the path of the written file, built inside `dir`.
std::string WriteMovie(const QTemporaryDir& dir, const char* name, const char* script) {
  const auto compiled = lf::swf::CompileMovieScript(script, name);
  EXPECT_TRUE(compiled.error.empty()) << compiled.error;
  const QString path = dir.filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(reinterpret_cast<const char*>(compiled.bytes.data()), qint64(compiled.bytes.size()));
  return path.toStdString();
}

class RufflePlayerTest : public testing::Test {
 protected:
  // All tests share one player. "early" is set before SetMovie and the base after it; later tests
  // check that both still take effect.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    window_ = new QWidget;
    window_->resize(200, 100);
    player_ = new RufflePlayer(window_, QString(LF_BINARY_DIR) + "/runtime/ruffle");
    player_->Widget()->resize(200, 100);
    player_->SetFSCommandHandler([](const std::string& command, const std::string&) { commands_.push_back(command); });
    window_->show();
    player_->SetVariable("early", "before load");
    player_->SetMovie(WriteMovie(*dir_, "main.swf", kMovie));
    player_->SetBase("file://" + dir_->path().toStdString() + "/");
    ready_ = WaitUntil([] { return player_->HelperReady(); });
  }
  static void TearDownTestSuite() {
    delete window_;
    delete dir_;
  }
  // Every test stops at once if the helper never became ready, instead of waiting on each call.
  void SetUp() override { ASSERT_TRUE(ready_) << "the helper never became ready"; }

  // Turns a VariableError into "<error>", which is how a missing variable is checked.
  static std::string Read(const std::string& name) {
    try {
      return player_->GetVariable(name);
    } catch (const VariableError&) {
      return "<error>";
    }
  }

  static inline QTemporaryDir* dir_ = nullptr;
  static inline QWidget* window_ = nullptr;
  static inline RufflePlayer* player_ = nullptr;
  static inline bool ready_ = false;
  static inline std::vector<std::string> commands_;
};

TEST_F(RufflePlayerTest, VariablesCrossBothWays) {
  EXPECT_EQ(Read("early"), "before load");
  EXPECT_TRUE(WaitUntil([] { return Read("x") == "one"; }));
  // UTF-8 é, quotes, an ampersand and angle brackets must come back unchanged. The value is read
  // by its plain, _root and slash-syntax names.
  player_->SetVariable("greeting", "h\xC3\xA9llo \"world\" & <b>");
  EXPECT_EQ(Read("greeting"), "h\xC3\xA9llo \"world\" & <b>");
  EXPECT_EQ(Read("_root.greeting"), "h\xC3\xA9llo \"world\" & <b>");
  EXPECT_EQ(Read("/:greeting"), "h\xC3\xA9llo \"world\" & <b>");
  EXPECT_EQ(Read("no_such_variable"), "<error>");
  // ExternalInterface turns an empty text into "null" on its way into the movie.
  player_->SetVariable("empty", "");
  // Reads back empty, so the "null" must not show up here.
  EXPECT_EQ(Read("empty"), "");
  player_->SetVariable("_root.viaRoot", "7");
  EXPECT_EQ(Read("viaRoot"), "7");
  // One optional per name, in order; a missing name gives no value instead of throwing.
  const auto values = player_->GetVariables({"x", "missing", "viaRoot"});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].value_or("?"), "one");
  EXPECT_FALSE(values[1].has_value());
  EXPECT_EQ(values[2].value_or("?"), "7");
}

TEST_F(RufflePlayerTest, TimelineMovesByLabelAndFrame) {
  player_->GoToLabel("/", "three");
  // The jump takes effect asynchronously, so the test waits for the labelled frame's variable.
  EXPECT_TRUE(WaitUntil([] { return Read("reached") == "three"; }));
  EXPECT_EQ(player_->FrameNum(), 2);
  player_->GoToLabel("/", "no such label");
  // An unknown label leaves the frame unchanged; it is checked right away.
  EXPECT_EQ(player_->FrameNum(), 2);
  player_->GotoFrame(4);
  EXPECT_TRUE(WaitUntil([] { return Read("reached") == "five"; }));
  EXPECT_EQ(player_->FrameNum(), 4);
}

TEST_F(RufflePlayerTest, LoadsMoviesIntoLevelsAndReportsItsVersion) {
  WriteMovie(*dir_, "level.swf", kLevelMovie);
  player_->LoadMovie(5, "level.swf");  // relative to Base
  EXPECT_TRUE(WaitUntil([] { return Read("_level5:lv") == "loaded"; })) << Read("_level5:lv");
  // The major version sits above bit 16: 8 << 16 is 524288, so this requires version 8 or later.
  EXPECT_GE(player_->FlashVersion(), 8 << 16);
}

}  // namespace
