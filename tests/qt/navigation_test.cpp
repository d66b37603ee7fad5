// A movie that sends its own window elsewhere (getURL into "_self") keeps the player
// page: browser addresses go to the browser, others nowhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include "player/qt_ruffle_player.h"
#include "swf/avm1.h"
#include "swf/tags.h"

namespace {

using lf::swf::avm1::Assembler;

// stay = "here"; getURL(file, "_self"); getURL(http, "_self"); stop();
std::vector<uint8_t> LeavingMovie() {
  Assembler a;
  a.PushString("stay").PushString("here").SetVariable();
  a.GetUrl("file:///etc/hostname", "_self");
  a.GetUrl("http://127.0.0.1:9/away", "_self");
  a.Stop();
  lf::swf::MovieHeader header;
  header.version = 8;
  header.frame = {0, 2000, 0, 2000};
  return lf::swf::SerializeMovie(
      header, {{lf::swf::kTagDoAction, a.Finish().bytes, false}, {lf::swf::kTagShowFrame, {}, false}});
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(Navigation, TheMovieCannotReplaceThePlayerPage) {
  QTemporaryDir dir;
  const QString path = dir.filePath("leave.swf");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const std::vector<uint8_t> movie = LeavingMovie();
  file.write(reinterpret_cast<const char*>(movie.data()), qint64(movie.size()));
  file.close();

  QWidget window;
  lf::player::RufflePlayer player(&window, QString(LF_BINARY_DIR) + "/runtime/ruffle");
  std::vector<std::string> opened;
  player.SetUrlOpener([&opened](const QUrl& url) { opened.push_back(url.toString().toStdString()); });
  window.show();
  player.SetMovie(path.toStdString());
  ASSERT_TRUE(WaitUntil([&] { return player.HelperReady(); }, 15000));
  WaitUntil([&] { return !opened.empty(); }, 3000);
  WaitUntil([] { return false; }, 500);  // a navigation that was let through has begun by now

  EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:9/away"});
  std::string stay;
  try {
    stay = player.GetVariable("stay");
  } catch (const std::exception& e) {
    stay = e.what();
  }
  EXPECT_EQ(stay, "here");
}

}  // namespace
