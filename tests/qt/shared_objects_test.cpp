// A movie's shared objects survive from one player to the next: the page's
// storage is kept in the projector's profile and the movie keeps its address.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "player/qt_ruffle_player.h"
#include "swf/avm1.h"
#include "swf/tags.h"

namespace {

using lf::swf::avm1::Assembler;
using lf::swf::avm1::Value;

// so = SharedObject.getLocal("save"); so.data.count = so.data.count + "x";
// so.flush(); trace("count=" + so.data.count); stop();
std::vector<uint8_t> CountingMovie() {
  Assembler a;
  auto pushData = [&a] { a.PushString("so").GetVariable().PushString("data").GetMember(); };
  a.Push({Value::String("so"), Value::String("save"), Value::Integer(1), Value::String("SharedObject")}).GetVariable();
  a.PushString("getLocal").CallMethod().SetVariable();
  pushData();
  a.PushString("count");
  pushData();
  a.PushString("count").GetMember().PushString("x").Action(lf::swf::avm1::kStringAdd).SetMember();
  a.Push({Value::Integer(0), Value::String("so")}).GetVariable().PushString("flush").CallMethod().Pop();
  a.PushString("count=");
  pushData();
  a.PushString("count").GetMember().Action(lf::swf::avm1::kStringAdd).Trace().Stop();
  lf::swf::MovieHeader header;
  header.frame = {0, 2000, 0, 2000};
  return lf::swf::SerializeMovie(
      header, {{lf::swf::kTagDoAction, a.Finish().bytes, false}, {lf::swf::kTagShowFrame, {}, false}});
}

// Plays the movie in a fresh player and returns what it traced about the count.
std::string PlayOnce(const QString& moviePath) {
  QWidget window;
  std::string traced;
  {
    lf::player::RufflePlayer player(&window, QString(LF_BINARY_DIR) + "/runtime/ruffle");
    player.SetTraceSink([&traced](const std::string& line) {
      if (line.rfind("count=", 0) == 0) traced = line;
    });
    window.show();
    player.SetMovie(moviePath.toStdString());
    QElapsedTimer timer;
    timer.start();
    while (traced.empty() && timer.elapsed() < 15000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // Let the storage settle before the next player opens it.
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return traced;
}

TEST(SharedObjects, SurviveFromOnePlayerToTheNext) {
  QTemporaryDir dir;
  const QString path = dir.filePath("count.swf");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const std::vector<uint8_t> movie = CountingMovie();
  file.write(reinterpret_cast<const char*>(movie.data()), qint64(movie.size()));
  file.close();

  EXPECT_EQ(PlayOnce(path), "count=undefinedx");
  EXPECT_EQ(PlayOnce(path), "count=undefinedxx");
}

}  // namespace
