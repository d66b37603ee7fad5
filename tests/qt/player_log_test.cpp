// What a playing movie leaves in the player's log: the helper movie loads once, and
// no line shows the loopback server's token.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "player/qt_ruffle_player.h"
#include "swf/movie_script.h"

namespace {

using Lines = std::vector<std::string>;

// Plays a movie described in the movie script until `done` holds for the log and trace lines so
// far (or a generous deadline passes), and returns them.
Lines PlayAndLog(const char* script, const std::function<bool(const Lines&)>& done) {
  QTemporaryDir dir;
  const auto compiled = lf::swf::CompileMovieScript(script, "movie");
  EXPECT_TRUE(compiled.error.empty()) << compiled.error;
  const QString path = dir.filePath("movie.swf");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reinterpret_cast<const char*>(compiled.bytes.data()), qint64(compiled.bytes.size()));
  file.close();

  Lines lines;
  QWidget window;
  lf::player::RufflePlayer player(&window, QString(LF_BINARY_DIR) + "/runtime/ruffle");
  player.SetTraceSink([&lines](const std::string& line) { lines.push_back(line); });
  window.show();
  player.SetMovie(path.toStdString());
  QElapsedTimer timer;
  timer.start();
  while (!done(lines) && timer.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(done(lines)) << "the movie did not get there within 60 s";
  return lines;
}

size_t CountContaining(const Lines& lines, const std::string& text) {
  return size_t(std::count_if(lines.begin(), lines.end(),
                              [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
}

TEST(PlayerLog, AnOldLoopingMovieLoadsTheHelperOnce) {
  for (const char* version : {"5", "6"}) {
    const std::string script =
        std::string("version ") + version + "\nrate 30\nframe\nset a = 1\nframe\nset b = 2\ntrace \"round\"\n";
    // Five rounds of the timeline after the helper came: time enough for a second load to show.
    const Lines lines = PlayAndLog(script.c_str(), [](const Lines& l) {
      const auto ready =
          std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.find("helper ready") != s.npos; });
      return ready != l.end() && std::count(ready, l.end(), "round") >= 5;
    });
    EXPECT_EQ(CountContaining(lines, "helper ready"), 1u) << "version " << version;
  }
}

TEST(PlayerLog, NoLineShowsTheServerToken) {
  const Lines lines =
      PlayAndLog(R"(
frame
trace "started"
stop
)",
                 [](const Lines& l) {
                   return std::count(l.begin(), l.end(), "started") == 1 && CountContaining(l, "/<token>/") >= 1;
                 });
  EXPECT_GE(CountContaining(lines, "/<token>/"), 1u) << "the movie's address is logged with its token hidden";
  static const QRegularExpression token("[0-9a-f]{32}");
  for (const std::string& line : lines) EXPECT_FALSE(token.match(QString::fromStdString(line)).hasMatch()) << line;
}

TEST(PlayerLog, TracesArriveExactlyAsTheMovieWroteThem) {
  const Lines lines = PlayAndLog(R"(
frame
trace "50%c off"
trace "first line\nsecond line"
trace "done tracing"
stop
)",
                                 [](const Lines& l) { return std::count(l.begin(), l.end(), "done tracing") == 1; });
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "50%c off"), 1) << "a trace with %c was cut";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "first line\nsecond line"), 1) << "a multi-line trace was split";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "done tracing"), 1);
}

}  // namespace
