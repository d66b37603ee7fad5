#pragma once
// Feeds the application's input events to the input filter before they are delivered: mouse
// and keys of the main window, its focus, and files dropped on it (which never reach the
// embedded browser).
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

  window::InputFilter& filter_;
  QPointer<QWidget> window_;
  QPointer<QWidget> player_;
  const QEvent* lastEvent_ = nullptr;  // an event passed up to a parent is seen once
};

}  // namespace lf::app
