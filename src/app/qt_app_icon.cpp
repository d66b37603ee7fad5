/*
 * Yields the program's icon. ApplicationIcon first looks in the program's own resources for an
 * "ICON" entry and lets QPixmap decode its bytes in any format Qt reads. If the entry is missing,
 * unreadable or does not decode, it paints the emblem at seven sizes and puts them into one QIcon.
 */
#include "app/qt_app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "projector/resources.h"

namespace lf::app {

namespace {

constexpr std::string_view kIconResource = "ICON";

// A lens over a warm flame, on a dark rounded square.
QPixmap Emblem(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x2A, 0x44));
  // Corner radius is 18% of the side, e.g. 5.76 px at size 32, so the shape scales with every
  // size.
  p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);

  QPainterPath flame;
  flame.moveTo(s * 0.50, s * 0.14);
  flame.cubicTo(s * 0.78, s * 0.40, s * 0.80, s * 0.62, s * 0.66, s * 0.78);
  flame.cubicTo(s * 0.58, s * 0.87, s * 0.42, s * 0.87, s * 0.34, s * 0.78);
  // The third curve ends at the starting tip (0.50, 0.14), which closes the flame outline for
  // filling.
  flame.cubicTo(s * 0.20, s * 0.62, s * 0.24, s * 0.42, s * 0.50, s * 0.14);
  // The vertical gradient runs from the flame's tip to just below its lowest point (0.86), light
  // at the top and deep at the bottom.
  QLinearGradient warm(0, s * 0.14, 0, s * 0.86);
  warm.setColorAt(0, QColor(0xFF, 0xE0, 0x8A));
  warm.setColorAt(1, QColor(0xFF, 0x7A, 0x1A));
  p.setBrush(warm);
  p.drawPath(flame);

  // Background colour at alpha 0xC0 is painted over the flame's lower part, so the flame shows
  // faintly through the disc.
  p.setBrush(QColor(0x1F, 0x2A, 0x44, 0xC0));
  p.drawEllipse(QPointF(s * 0.50, s * 0.64), s * 0.13, s * 0.13);
  return pixmap;
}

}  // namespace

QIcon ApplicationIcon() {
  const projector::ResourceReader resources = projector::ResourceReader::OpenSelf();
  if (resources.Find(kIconResource)) {
    const projector::ResourceData data = resources.Read(kIconResource);
    QPixmap picture;
    if (data.ok() && picture.loadFromData(reinterpret_cast<const uchar*>(data.bytes.data()), uint(data.bytes.size())))
      return QIcon(picture);
  }
  QIcon icon;
  // Each size is painted on its own, so QIcon can return a sharp pixmap near the requested size
  // instead of scaling one.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(Emblem(size));
  return icon;
}

}  // namespace lf::app
