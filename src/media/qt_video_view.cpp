#include "media/qt_video_view.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVideoFrame>
#include <optional>

#include "media/yuv_to_rgb.h"

namespace lf::media {
namespace {

// The layout of a mapped frame in one of the 4:2:0 formats decoders give, or none.
std::optional<Yuv420Picture> Yuv420Layout(const QVideoFrame& frame) {
  Yuv420Picture picture{frame.width(), frame.height(), frame.bits(0), frame.bytesPerLine(0)};
  switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
      picture.u = frame.bits(1);
      picture.v = frame.bits(2);
      break;
    case QVideoFrameFormat::Format_YV12:
      picture.u = frame.bits(2);
      picture.v = frame.bits(1);
      break;
    case QVideoFrameFormat::Format_NV12:
      picture.u = frame.bits(1);
      picture.v = frame.bits(1) + 1;
      picture.chromaStep = 2;
      break;
    case QVideoFrameFormat::Format_NV21:
      picture.u = frame.bits(1) + 1;
      picture.v = frame.bits(1);
      picture.chromaStep = 2;
      break;
    default: return std::nullopt;
  }
  picture.chromaStride = frame.bytesPerLine(1);
  return picture;
}

YuvMatrix Matrix(const QVideoFrameFormat& format) {
  return format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709 ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
}

YuvRange Range(const QVideoFrameFormat& format) {
  return format.colorRange() == QVideoFrameFormat::ColorRange_Full ? YuvRange::Full : YuvRange::Limited;
}

}  // namespace

QtVideoView::QtVideoView(QWidget* parent) : QWidget(parent) {
  // Every pixel of the view is painted here, so a frame repaints nothing beneath the view.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) { ShowFrame(frame); });
}

void QtVideoView::SetAspectRatioMode(Qt::AspectRatioMode mode) {
  aspect_ = mode;
  update();
}

void QtVideoView::SetFullScreen(bool fullScreen) {
  if (fullScreen == fullScreen_) return;
  if (fullScreen) {
    normalPosition_ = pos();
    setWindowFlag(Qt::Window, true);
    showFullScreen();
    fullScreen_ = true;  // only now, as the changes of state on the way are not the end of it
  } else {
    fullScreen_ = false;
    setWindowFlag(Qt::Window, false);
    showNormal();
    move(normalPosition_);
  }
}

void QtVideoView::keyPressEvent(QKeyEvent* event) {
  if (fullScreen_ && event->key() == Qt::Key_Escape) {
    SetFullScreen(false);
    return;
  }
  QWidget::keyPressEvent(event);
}

void QtVideoView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && fullScreen_ && !isFullScreen()) SetFullScreen(false);
  QWidget::changeEvent(event);
}

void QtVideoView::ShowFrame(const QVideoFrame& frame) {
  const QRect before = PictureRect();
  if (!frame.isValid()) {
    picture_ = QImage();
  } else if (!ConvertInPlace(frame)) {
    picture_ = frame.toImage();
  }
  const QRect after = PictureRect();
  update(before == after ? after : rect());
}

// Converts the common 4:2:0 frames into the image kept from the last frame, so a frame costs
// no allocation; false for any other format.
bool QtVideoView::ConvertInPlace(QVideoFrame frame) {
  if (!frame.map(QVideoFrame::ReadOnly)) return false;
  const std::optional<Yuv420Picture> layout = Yuv420Layout(frame);
  if (layout) {
    if (picture_.size() != frame.size() || picture_.format() != QImage::Format_RGB32) {
      picture_ = QImage(frame.size(), QImage::Format_RGB32);
    }
    YuvToRgb32(*layout, Matrix(frame.surfaceFormat()), Range(frame.surfaceFormat()),
               reinterpret_cast<uint32_t*>(picture_.bits()), static_cast<int>(picture_.bytesPerLine()));
  }
  frame.unmap();
  return layout.has_value();
}

QRect QtVideoView::PictureRect() const {
  if (picture_.isNull()) return {};
  if (aspect_ == Qt::IgnoreAspectRatio) return rect();
  const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
  return {(width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()};
}

void QtVideoView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect picture = PictureRect();
  for (const QRect& border : event->region().subtracted(picture)) painter.fillRect(border, Qt::black);
  if (picture_.isNull() || !event->region().intersects(picture)) return;
  if (picture.size() == picture_.size()) {
    painter.drawImage(picture.topLeft(), picture_);
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture, picture_);
  }
}

}  // namespace lf::media
