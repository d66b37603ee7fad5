#pragma once
// The picture of a media player: a plain widget that draws the player's frames itself. Each new
// frame is converted to an image once and only the picture's rectangle is repainted, so a
// playing clip costs one conversion and one copy per frame and nothing between frames.
#include <QImage>
#include <QVideoSink>
#include <QWidget>

namespace lf::media {

class QtVideoView : public QWidget {
 public:
  explicit QtVideoView(QWidget* parent);

  QVideoSink* Sink() { return &sink_; }
  void SetAspectRatioMode(Qt::AspectRatioMode mode);
  // Full screen makes the view a window of its own; Escape or a window manager's change of state
  // brings it back to where it was.
  void SetFullScreen(bool fullScreen);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ShowFrame(const QVideoFrame& frame);
  bool ConvertInPlace(QVideoFrame frame);
  QRect PictureRect() const;

  QVideoSink sink_;
  QImage picture_;
  Qt::AspectRatioMode aspect_ = Qt::KeepAspectRatio;
  bool fullScreen_ = false;
  QPoint normalPosition_;
};

}  // namespace lf::media
