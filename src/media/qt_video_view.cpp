#include "media/qt_video_view.h"

#include <QKeyEvent>
#include <QPaintEngine>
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

bool IsYuv420(QVideoFrameFormat::PixelFormat format) {
  return format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12 ||
         format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21;
}

// Writes a 4:2:0 frame as RGB32 rows `stride` bytes apart.
bool ConvertYuv420(QVideoFrame frame, uchar* out, qsizetype stride) {
  if (!frame.map(QVideoFrame::ReadOnly)) return false;
  const std::optional<Yuv420Picture> layout = Yuv420Layout(frame);
  if (layout) {
    YuvToRgb32(*layout, Matrix(frame.surfaceFormat()), Range(frame.surfaceFormat()), reinterpret_cast<uint32_t*>(out),
               static_cast<int>(stride));
  }
  frame.unmap();
  return layout.has_value();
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
  frame_ = frame;
  pictureCurrent_ = false;
  const QRect after = PictureRect();
  update(before == after ? after : rect());
}

void QtVideoView::UpdatePicture() {
  if (pictureCurrent_) return;
  pictureCurrent_ = true;
  if (!IsYuv420(frame_.pixelFormat())) {
    picture_ = frame_.toImage();
    return;
  }
  // The image is kept from frame to frame, so a frame costs no allocation.
  if (picture_.size() != frame_.size() || picture_.format() != QImage::Format_RGB32) {
    picture_ = QImage(frame_.size(), QImage::Format_RGB32);
  }
  if (!ConvertYuv420(frame_, picture_.bits(), picture_.bytesPerLine())) picture_ = frame_.toImage();
}

// Converts the frame straight into the image the painter draws on (the window's backing store),
// which saves copying every frame once more. Only where that image is plain 32-bit RGB, the
// picture is unscaled and lies whole inside it; otherwise false and nothing is written.
bool QtVideoView::ConvertOntoDevice(QPainter& painter, const QRect& picture) {
  if (!IsYuv420(frame_.pixelFormat()) || picture.size() != frame_.size()) return false;
  QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return false;
  auto* image = static_cast<QImage*>(device);
  const bool plainRgb =
      image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied;
  const QTransform& transform = painter.deviceTransform();
  // A shared image would be copied on the first write, behind the painter's back.
  if (!plainRgb || !image->isDetached() || image->devicePixelRatio() != 1 ||
      transform.type() > QTransform::TxTranslate) {
    return false;
  }
  const QRect at = picture.translated(qRound(transform.dx()), qRound(transform.dy()));
  if (!image->rect().contains(at)) return false;
  return ConvertYuv420(frame_, image->scanLine(at.y()) + at.x() * 4, image->bytesPerLine());
}

QRect QtVideoView::PictureRect() const {
  if (!frame_.isValid() || frame_.size().isEmpty()) return {};
  if (aspect_ == Qt::IgnoreAspectRatio) return rect();
  const QSize size = frame_.size().scaled(this->size(), Qt::KeepAspectRatio);
  return {(width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()};
}

void QtVideoView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect picture = PictureRect();
  for (const QRect& border : event->region().subtracted(picture)) painter.fillRect(border, Qt::black);
  if (picture.isEmpty() || !event->region().intersects(picture)) return;
  if (event->region().contains(picture) && ConvertOntoDevice(painter, picture)) return;
  UpdatePicture();
  if (picture.size() == picture_.size()) {
    painter.drawImage(picture.topLeft(), picture_);
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture, picture_);
  }
}

}  // namespace lf::media
