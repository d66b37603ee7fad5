// Plays one file in a media view the way the player does, for bench/media_bench.sh. Prints the
// milliseconds from the load to the first frame shown and to the end of the clip (the last
// position change, polled every 100 ms), and the CPU milliseconds the process used. The view
// has the benchmark clip's size, as the reference player's window has.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVideoSink>
#include <QWidget>
#include <cstdio>

#include "media/qt_media_backend.h"
#include "media/qt_video_view.h"
#include "services/qt_embedded_views.h"

namespace {
long CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: media_play FILE\n");
    return 2;
  }
  QWidget movie;
  movie.resize(320, 240);
  movie.show();
  lf::services::QtEmbeddedViews views;
  views.SetMovieWidget(&movie);
  auto backend = lf::media::MakeQtMediaBackend(views);
  const auto view = views.CreateView("video", "mp", {0, 0, 320, 240});
  const long cpuStart = CpuMs();
  QElapsedTimer clock;
  clock.start();
  auto player = backend->Create(view, std::nullopt);
  long firstFrame = -1;
  player->SetControllerVisible(false);  // as the mp family's load does
  auto* video = views.Container(view)->findChild<lf::media::QtVideoView*>();
  QObject::connect(video->Sink(), &QVideoSink::videoFrameChanged, [&] {
    if (firstFrame < 0) firstFrame = clock.elapsed();
  });
  player->Open(argv[1]);
  player->Play();
  // The clip has ended when, after its first frame, the position has stood still for 300 ms.
  QTimer poll;
  int64_t last = -1;
  int still = 0;
  long lastMove = 0;  // when the position last moved: the end of the clip once it stands still
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const int64_t position = player->PositionMs();
    still = position == last ? still + 1 : 0;
    if (!still) lastMove = clock.elapsed();
    last = position;
    if (firstFrame >= 0 && still >= 3) {
      app.quit();
    }
  });
  poll.start(100);
  QTimer::singleShot(60000, &app, &QApplication::quit);
  app.exec();
  std::printf("first_frame_ms %ld\nend_ms %ld\ncpu_ms %ld\n", firstFrame, lastMove, CpuMs() - cpuStart);
  return 0;
}
