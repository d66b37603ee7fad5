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
#include "swf/avm1.h"
#include "swf/movie_script.h"
#include "swf/tags.h"

namespace {

using Lines = std::vector<std::string>;

size_t CountContaining(const Lines& lines, const std::string& text) {
  return size_t(std::count_if(lines.begin(), lines.end(),
                              [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// Plays the movie until `done` holds for the log and trace lines so far (or a generous deadline
// passes), and returns them.
Lines PlayAndLog(const std::vector<uint8_t>& movie, const std::function<bool(const Lines&)>& done) {
  QTemporaryDir dir;
  const QString path = dir.filePath("movie.swf");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reinterpret_cast<const char*>(movie.data()), qint64(movie.size()));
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
  if (!done(lines)) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    ADD_FAILURE() << "the movie did not get there within 60 s; its log:\n" << all;
  }
  return lines;
}

// The same for a movie described in the movie script.
Lines PlayAndLog(const char* script, const std::function<bool(const Lines&)>& done) {
  const auto compiled = lf::swf::CompileMovieScript(script, "movie");
  EXPECT_TRUE(compiled.error.empty()) << compiled.error;
  return PlayAndLog(compiled.bytes, done);
}

// A movie whose frame 1 places a clip whose construct event throws "some error", then traces
// "after" and throws "frame error" itself.
std::vector<uint8_t> ThrowingMovie() {
  using namespace lf::swf;
  constexpr uint8_t kThrow = 0x2A;
  constexpr uint8_t kConstructEvent[] = {0x00, 0x00, 0x04, 0x00};  // 32-bit clip event flags
  auto u32 = [](std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  std::vector<uint8_t> sprite = {1, 0, 1, 0};  // id 1, one frame
  AppendTag(sprite, {kTagShowFrame, {}});
  AppendTag(sprite, {kTagEnd, {}});

  const avm1::Assembled construct = avm1::Assembler().PushString("some error").Action(kThrow).Finish();
  std::vector<uint8_t> place = {0x80 | 0x20 | 0x02, 1, 0, 1, 0, 'c', 'l', 'i', 'p', 0, 0, 0};
  place.insert(place.end(), std::begin(kConstructEvent), std::end(kConstructEvent));  // every event used
  place.insert(place.end(), std::begin(kConstructEvent), std::end(kConstructEvent));
  u32(place, uint32_t(construct.bytes.size()));
  place.insert(place.end(), construct.bytes.begin(), construct.bytes.end());
  u32(place, 0);  // end of the clip actions

  const avm1::Assembled frame =
      avm1::Assembler().Stop().PushString("after").Trace().PushString("frame error").Action(kThrow).Finish();
  MovieHeader header;
  header.frame = {0, 320 * kTwipsPerPixel, 0, 240 * kTwipsPerPixel};
  return SerializeMovie(header, {{kTagFileAttributes, {0, 0, 0, 0}},
                                 {kTagDefineSprite, sprite},
                                 {kTagPlaceObject2, place},
                                 {kTagDoAction, frame.bytes},
                                 {kTagShowFrame, {}}});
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
trace "carriage\rreturn"
trace "done tracing"
stop
)",
                                 [](const Lines& l) { return std::count(l.begin(), l.end(), "done tracing") == 1; });
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "50%c off"), 1) << "a trace with %c was cut";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "first line\nsecond line"), 1) << "a multi-line trace was split";
  // The runtime turns a carriage return into a line feed before any output leaves it (docs/player.md).
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "carriage\nreturn"), 1) << "the runtime's rewrite of CR changed";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "done tracing"), 1);
}

TEST(PlayerLog, UncaughtExceptionsAreWarningLines) {
  const Lines lines = PlayAndLog(ThrowingMovie(), [](const Lines& l) {
    return CountContaining(l, "Uncaught exception, frame error") >= 1 && CountContaining(l, "after") >= 1;
  });
  for (const char* error : {"some error", "frame error"}) {
    const std::string warning = std::string("Uncaught exception, ") + error;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Warning: " + warning), 1) << "not a warning line: " << error;
    EXPECT_EQ(CountContaining(lines, warning), 1u) << "the warning came more than once: " << error;
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "after"), 1) << "a trace became a warning";
}

}  // namespace
