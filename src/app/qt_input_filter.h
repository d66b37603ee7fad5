#pragma once
// Feeds the application's input events to the input filter before they are delivered: mouse
// and keys of the main window, its focus, and files dropped on it (which never reach the
// embedded browser).
#include <QEvent>
#include <QObject>
#include <QPointer>

class QWidget;

namespace lf::window {
class InputFilter;
}

namespace lf::app {

class QtInputFilter : public QObject {
 public:
  // `window` is the main window, `player` the movie's widget inside it.
  QtInputFilter(window::InputFilter& filter, QWidget* window, QWidget* player);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool InMainWindow(QObject* watched) const;
  bool OverPlayer(QObject* watched) const;
  bool Drop(QObject* watched, QEvent* event);
  // Whether `event` was seen already: an event passed up to a parent comes again, with the same
  // address, type and time. Qt builds each new mouse event at the same stack address, so the
  // address alone would take a press after a move for the move.
  bool SeenBefore(const QEvent* event);

  window::InputFilter& filter_;
  QPointer<QWidget> window_;
  QPointer<QWidget> player_;
  const QEvent* lastEvent_ = nullptr;
  QEvent::Type lastType_ = QEvent::None;
  quint64 lastTime_ = 0;
};

}  // namespace lf::app
