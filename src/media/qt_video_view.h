#pragma once
// The picture of a media player: a plain widget that draws the player's frames itself. Only the
// picture's rectangle is repainted for a new frame, and a frame at its own size is converted
// straight into the window's image, so a playing clip costs one conversion per frame.
#include <QImage>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

class QPainter;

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
  void UpdatePicture();
  bool ConvertOntoDevice(QPainter& painter, const QRect& picture);
  QRect PictureRect() const;

  QVideoSink sink_;
  QVideoFrame frame_;  // the frame shown, as the player gave it
  QImage picture_;     // the frame as RGB, where it cannot be converted straight into the window
  bool pictureCurrent_ = false;
  Qt::AspectRatioMode aspect_ = Qt::KeepAspectRatio;
  bool fullScreen_ = false;
  QPoint normalPosition_;
};

}  // namespace lf::media
