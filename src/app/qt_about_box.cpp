/*
 * Builds the fixed-size About dialog: a 33-pixel copy of the application's window icon, two labels
 * and a Close button, centred on the primary screen. Pressing Close and closing the window both
 * end the program. Each posts QCoreApplication::quit to the event loop, so it runs after the
 * current handler returns.
 */
#include "app/qt_about_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace lf::app {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setWindowIcon(QApplication::windowIcon());
  setFixedSize(189, 131);

  auto* icon = new QLabel(this);
  icon->setObjectName("Icon");
  icon->setGeometry(24, 8, 33, 33);
  icon->setPixmap(QApplication::windowIcon().pixmap(33, 33));

  auto* madeWith = new QLabel("Made with:", this);
  madeWith->setObjectName("MadeWith");
  madeWith->move(24, 48);
  auto* product = new QLabel("Lumenforge", this);
  product->setObjectName("Product");
  product->move(24, 64);

  auto* close = new QPushButton("Close", this);
  close->setObjectName("Close");
  close->setGeometry(56, 100, 75, 25);
  // The connection is queued, so quit is posted to the event loop rather than called inside the
  // button's click handling.
  connect(close, &QPushButton::clicked, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

  // Centres on the screen's available area: half of 189 by 131 gives an offset of (94, 65) from
  // that area's centre. With no primary screen, Qt's default position is kept.
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void AboutBox::closeEvent(QCloseEvent* event) {
  // The About box is the main window of its run: closing it ends the program.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  // Accepting lets the window close as usual; the quit still waits in the queue.
  event->accept();
}

}  // namespace lf::app
