// The Qt Multimedia players in views over a widget, on files the test makes with gst-launch-1.0:
// a 3 s 160x120 video and a sound-only file (played to whatever sink GStreamer finds, a fake
// one when there is no sound device).
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <string>

#include "event_pump.h"
#include "media/qt_media_backend.h"
#include "media/qt_video_view.h"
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
// middle and, keeping its aspect ratio, black borders at the sides. Read from the screen, so
// that what the window really shows is checked, whichever way the view drew it.
TEST_F(QtMedia, PictureShowsTheFramesInsideBorders) {
  const std::string video = Path("red.avi");
  ASSERT_TRUE(
      Make("videotestsrc num-buffers=300 pattern=red ! video/x-raw,width=160,height=120,framerate=30/1 ! jpegenc ! "
           "avimux ! filesink location=" +
           video));
  const QRect bounds(20, 10, 300, 120);  // the 160x120 clip, unscaled, leaves 70 px at each side
  const auto view = views_.CreateView("video", "mp", {bounds.x(), bounds.y(), bounds.width(), bounds.height()});
  auto player = backend_->Create(view, std::nullopt);
  player->SetControllerVisible(false);
  auto screenAt = [&](int x, int y) {
    const QImage shown = movie_.screen()->grabWindow(movie_.winId(), bounds.x() + x, bounds.y() + y, 1, 1).toImage();
    return shown.pixelColor(0, 0);
  };
  auto isRed = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
  auto isBlack = [](const QColor& c) { return c.red() < 30 && c.green() < 30 && c.blue() < 30; };
  const struct {
    const char* what;
    bool keepAspect;
    int x, y;
    bool red;
  } cases[] = {{"middle", true, 150, 60, true},
               {"last column of the left border", true, 69, 60, false},
               {"first column of the picture", true, 70, 60, true},
               {"last column of the picture", true, 229, 60, true},
               {"first column of the right border", true, 230, 60, false},
               {"bottom row", true, 150, 119, true},
               {"stretched over the border", false, 10, 60, true}};
  player->Open(video);
  player->Play();
  ASSERT_TRUE(PumpUntil([&] { return isRed(screenAt(150, 60)); }, 5000));
  player->Pause();
  for (const auto& c : cases) {
    player->SetKeepAspect(c.keepAspect);
    EXPECT_TRUE(PumpUntil([&] { return c.red ? isRed(screenAt(c.x, c.y)) : isBlack(screenAt(c.x, c.y)); }, 3000))
        << c.what << ": " << screenAt(c.x, c.y).name().toStdString();
  }
  player->Stop(true);
}

// Full screen takes the picture out of its view into a window of its own; Escape brings it back
// into the view at the view's size.
TEST_F(QtMedia, FullScreenEndsWithEscape) {
  const auto view = views_.CreateView("video", "mp", {10, 10, 200, 150});
  auto player = backend_->Create(view, std::nullopt);
  player->SetControllerVisible(false);
  QWidget* container = views_.Container(view);
  auto* picture = container->findChild<lf::media::QtVideoView*>();
  ASSERT_TRUE(picture);
  player->SetFullScreen(true);
  ASSERT_TRUE(PumpUntil([&] { return picture->isWindow() && picture->isFullScreen(); }, 5000));
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(picture, &escape);
  EXPECT_TRUE(PumpUntil([&] { return !picture->isWindow() && picture->geometry() == container->rect(); }, 5000))
      << picture->geometry().width() << "x" << picture->geometry().height();
  EXPECT_TRUE(picture->isVisible());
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
