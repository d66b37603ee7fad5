/*
 * Installed on the whole application, the filter looks at every event and keeps only key, mouse,
 * drag, deactivation and context-menu events aimed at widgets of the main window. Each kept event
 * becomes a window::InputEvent for the input filter. The filter's answer decides whether Qt still
 * delivers the event, while drag events are always consumed here. An event passed from a child up
 * to its parent is recognised by SeenBefore, so the filter sees it once.
 */
#include "app/qt_input_filter.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include "window/input_filter.h"

namespace lf::app {

namespace {

using window::InputEvent;
using window::MouseButton;

// Buttons other than left, right and middle, such as extra side buttons, report kNone.
MouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return MouseButton::kLeft;
    case Qt::RightButton: return MouseButton::kRight;
    case Qt::MiddleButton: return MouseButton::kMiddle;
    default: return MouseButton::kNone;
  }
}

services::Point ScreenPoint(const QPointF& p) {
  // Global positions can be fractional on scaled screens; std::lround rounds half away from zero,
  // so 100.5 gives 101.
  return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
}

// A key that produces a character (letters, digits, space, punctuation; not arrows or Shift).
bool ProducesCharacter(const QKeyEvent* key) {
  const QString text = key->text();
  // Only the first character of the text is checked; Enter and Tab count although they are not
  // printable.
  return !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == '\r' || text.at(0) == '\t');
}

}  // namespace

QtInputFilter::QtInputFilter(window::InputFilter& filter, QWidget* window, QWidget* player)
    : QObject(window), filter_(filter), window_(window), player_(player) {}

bool QtInputFilter::InMainWindow(QObject* watched) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  // A main window already deleted reads as null through the QPointer, so nothing matches then;
  // dialogs have their own top-level window and also do not match.
  return widget && window_ && widget->window() == window_;
}

bool QtInputFilter::OverPlayer(QObject* watched) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  // True for the player widget itself or any widget nested inside it.
  return widget && player_ && (widget == player_ || player_->isAncestorOf(widget));
}

bool QtInputFilter::Drop(QObject* watched, QEvent* event) {
  auto* drop = static_cast<QDropEvent*>(event);
  // Nothing dropped goes to the embedded browser; files go to the movie while it accepts them.
  if (!drop->mimeData()->hasUrls() || !filter_.AcceptingDrops()) {
    // The event is still consumed, so a drop without URLs, or any drop while the movie declines
    // drops, reaches no widget.
    drop->ignore();
    return true;
  }
  // DragEnter and DragMove accept the proposed action, so the drop is allowed to happen, but only
  // the Drop itself reaches the filter.
  if (event->type() != QEvent::Drop) {
    drop->acceptProposedAction();
    return true;
  }
  InputEvent e;
  e.kind = InputEvent::Kind::kDrop;
  e.overPlayer = OverPlayer(watched);
  for (const QUrl& url : drop->mimeData()->urls()) {
    // Only local files are kept; a drop of web links alone still reaches the filter, with an empty
    // path list.
    if (url.isLocalFile()) e.paths.push_back(url.toLocalFile().toStdString());
  }
  drop->acceptProposedAction();
  filter_.Handle(e);
  return true;
}

bool QtInputFilter::SeenBefore(const QEvent* event) {
  const auto* input = dynamic_cast<const QInputEvent*>(event);
  const quint64 time = input ? input->timestamp() : 0;
  // All three must match; for events that carry no timestamp, the time is taken as 0.
  const bool seen = event == lastEvent_ && event->type() == lastType_ && time == lastTime_;
  lastEvent_ = event;
  lastType_ = event->type();
  lastTime_ = time;
  return seen;
}

bool QtInputFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool drag = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
  const bool relevant = drag || type == QEvent::KeyPress || type == QEvent::MouseMove ||
                        type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                        type == QEvent::WindowDeactivate || type == QEvent::ContextMenu;
  // Returning false lets Qt deliver the event as usual.
  if (!relevant || !InMainWindow(watched)) return false;
  // Drag events are answered before the repeat check and are always consumed by Drop.
  if (drag) return Drop(watched, event);
  if (SeenBefore(event)) return false;

  InputEvent e;
  // While a modal dialog or popup is open, input counts as not over the player even inside its
  // area.
  e.overPlayer = OverPlayer(watched) && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
  switch (type) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Escape counts as over the player wherever it is pressed, as long as no modal is open, and
      // auto-repeat is skipped so holding the key gives one kEscapeDown.
      if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && !QApplication::activeModalWidget()) {
        e.kind = InputEvent::Kind::kEscapeDown;
        e.overPlayer = true;
      } else if (ProducesCharacter(key)) {
        e.kind = InputEvent::Kind::kCharacter;
      } else {
        // Keys that make no character, such as arrows or Shift, pass on untouched.
        return false;
      }
      break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      e.kind = type == QEvent::MouseMove          ? InputEvent::Kind::kMouseMove
               : type == QEvent::MouseButtonPress ? InputEvent::Kind::kButtonDown
                                                  : InputEvent::Kind::kButtonUp;
      // For a move the event's button is Qt::NoButton, so e.button is kNone.
      e.button = ButtonOf(mouse->button());
      e.cursor = ScreenPoint(mouse->globalPosition());
      break;
    }
    case QEvent::ContextMenu:
      // The runtime's own menu: kept from the movie exactly when the right button is.
      return filter_.RightButtonOff();
    case QEvent::WindowDeactivate: e.kind = InputEvent::Kind::kFocusLost; break;
    default: return false;
  }
  // The filter's result becomes the event filter's result: true stops Qt from delivering the
  // event.
  return filter_.Handle(e);
}

}  // namespace lf::app
