// The Qt Multimedia players in views over a widget, on files the test makes with gst-launch-1.0:
// a 3 s 160x120 video and a sound-only file (played to whatever sink GStreamer finds, a fake
// one when there is no sound device).
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <string>

#include "event_pump.h"
#include "media/qt_media_backend.h"
#include "services/qt_embedded_views.h"

namespace {

using lf::qttest::Pump;
using lf::qttest::PumpUntil;
bool Make(const std::string& pipeline) { return std::system(("gst-launch-1.0 -q " + pipeline).c_str()) == 0; }

class QtMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    movie_.resize(400, 300);
    movie_.show();
    ASSERT_TRUE(PumpUntil([&] { return movie_.windowHandle() && movie_.windowHandle()->isExposed(); }, 5000));
    views_.SetMovieWidget(&movie_);
    backend_ = lf::media::MakeQtMediaBackend(views_);
  }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

  QTemporaryDir dir_;
  QWidget movie_;
  lf::services::QtEmbeddedViews views_;
  std::unique_ptr<lf::media::MediaBackend> backend_;
};

TEST_F(QtMedia, VideoPlaysPausesSeeksAndCloses) {
  const std::string video = Path("clip.avi");
  ASSERT_TRUE(
      Make("videotestsrc num-buffers=90 ! video/x-raw,width=160,height=120,framerate=30/1 ! jpegenc ! "
           "avimux ! filesink location=" +
           video));
  ASSERT_TRUE(backend_->Installed());
  const auto view = views_.CreateView("video", "mp", {10, 20, 200, 150});
  auto player = backend_->Create(view, std::nullopt);
  ASSERT_TRUE(player);
  EXPECT_EQ(views_.Container(view)->geometry(), QRect(10, 20, 200, 150));

  player->Open(video);
  player->Play();
  ASSERT_TRUE(PumpUntil([&] { return player->DurationMs() > 0; }, 5000));
  EXPECT_NEAR(player->DurationMs(), 3000, 100);
  Pump(1500);
  EXPECT_GE(player->PositionMs(), 1000);
  ASSERT_TRUE(player->NaturalSize());
  EXPECT_EQ(player->NaturalSize()->width, 160);
  EXPECT_EQ(player->NaturalSize()->height, 120);

  player->Pause();
  Pump(200);
  const int64_t paused = player->PositionMs();
  Pump(500);
  EXPECT_EQ(player->PositionMs(), paused);

  player->SetPositionMs(2000);
  ASSERT_TRUE(PumpUntil([&] { return std::abs(player->PositionMs() - 2000) < 100; }, 3000)) << player->PositionMs();

  player->Stop(true);
  views_.Remove(view);
  EXPECT_FALSE(views_.Container(view)->isVisible());
  views_.SetVisible(view, true);  // a removed view stays out of sight
  EXPECT_FALSE(views_.Container(view)->isVisible());
}

// The picture is drawn by the player's own view: a red clip in a wider view shows red in the
// middle and, keeping its aspect ratio, black borders at the sides.
TEST_F(QtMedia, PictureShowsTheFramesInsideBorders) {
  const std::string video = Path("red.avi");
  ASSERT_TRUE(
      Make("videotestsrc num-buffers=300 pattern=red ! video/x-raw,width=160,height=120,framerate=30/1 ! jpegenc ! "
           "avimux ! filesink location=" +
           video));
  const auto view = views_.CreateView("video", "mp", {0, 0, 300, 100});
  auto player = backend_->Create(view, std::nullopt);
  player->SetControllerVisible(false);
  player->Open(video);
  player->Play();
  auto colourAt = [&](int x, int y) { return views_.Container(view)->grab().toImage().pixelColor(x, y); };
  auto isRed = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
  ASSERT_TRUE(PumpUntil([&] { return isRed(colourAt(150, 50)); }, 5000));
  player->Pause();
  const struct {
    bool keepAspect;
    int x, y;
    bool red;
  } cases[] = {{true, 150, 50, true}, {true, 10, 50, false}, {true, 290, 50, false}, {false, 10, 50, true}};
  for (const auto& c : cases) {
    player->SetKeepAspect(c.keepAspect);
    const QColor seen = colourAt(c.x, c.y);
    const bool black = seen.red() < 30 && seen.green() < 30 && seen.blue() < 30;
    EXPECT_TRUE(c.red ? isRed(seen) : black)
        << "keep " << c.keepAspect << " at " << c.x << "," << c.y << ": " << seen.name().toStdString();
  }
  player->Stop(true);
}

TEST_F(QtMedia, SoundOnlyAdvances) {
  const std::string sound = Path("tone.wav");
  ASSERT_TRUE(
      Make("audiotestsrc num-buffers=130 ! audio/x-raw,rate=44100,channels=1 ! wavenc ! filesink location=" + sound));
  const auto picture = views_.CreateView("video", "rm", {0, 0, 100, 100});
  const auto panel = views_.CreateView("panel", "rm", {0, 0, 320, 40});
  auto player = backend_->Create(picture, panel);
  player->Open(sound);
  player->SetMuted(true);
  player->Play();
  Pump(1500);
  EXPECT_GE(player->PositionMs(), 1000);
  EXPECT_FALSE(player->NaturalSize());
}

TEST_F(QtMedia, NoBackendRaisesInsteadOfEndingTheProcess) {
  const QByteArray before = qgetenv("QT_MEDIA_BACKEND");
  qputenv("QT_MEDIA_BACKEND", "nosuchbackend");
  EXPECT_FALSE(backend_->Installed());
  const auto view = views_.CreateView("video", "qt", {0, 0, 10, 10});
  EXPECT_THROW(backend_->Create(view, std::nullopt), std::runtime_error);
  if (before.isEmpty()) {
    qunsetenv("QT_MEDIA_BACKEND");
  } else {
    qputenv("QT_MEDIA_BACKEND", before);
  }
}

}  // namespace
