// A drag source for the end-to-end tests: a small window titled "Drag Source" that starts
// dragging the files named on its command line when the mouse is pressed on it. With
// --wait-for-tray it only waits until the desktop offers a system tray.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QThread>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource : public QWidget {
 public:
  explicit DragSource(QList<QUrl> files) : files_(std::move(files)) {
    setWindowTitle("Drag Source");
    setGeometry(0, 0, 120, 120);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* data = new QMimeData;
    data->setUrls(files_);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
  }

 private:
  QList<QUrl> files_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // --wait-for-tray: ends with 0 once the desktop offers a system tray (1 after 20 s).
  if (argc == 2 && QString::fromLocal8Bit(argv[1]) == "--wait-for-tray") {
    for (int i = 0; i < 200 && !QSystemTrayIcon::isSystemTrayAvailable(); ++i) {
      QThread::msleep(100);
      QApplication::processEvents();
    }
    return QSystemTrayIcon::isSystemTrayAvailable() ? 0 : 1;
  }
  QList<QUrl> files;
  for (int i = 1; i < argc; ++i) files.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
  DragSource source(files);
  source.show();
  return QApplication::exec();
}
