/*
 * Handle checks each input event, in a fixed order, before the player sees it. It ends
 * screen-saver runs, delivers drops, closes on Escape, drags the window and suppresses the right
 * button, and returns true for the events it consumes. Configure and the registered commands set
 * the flags it reads. Drag state lives between events in dragging_ and grab_.
 */
#include "window/input_filter.h"

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "bridge/host.h"
#include "services/player_control.h"
#include "window/menus.h"
#include "window/window_lifecycle.h"

namespace lf::window {

InputFilter::InputFilter(services::Services& services, services::PlayerControl& player, bridge::BridgeHost& host,
                         WindowLifecycle& lifecycle, const Menus& menus)
    : services_(services), player_(player), host_(host), lifecycle_(lifecycle), menus_(menus) {
  const std::vector<std::string> commandLine = host_.CommandLine();
  screenSaverRun_ = commandLine.size() > 1 && (commandLine[1] == "/S" || commandLine[1] == "/s");
  // Starting from the current cursor, the first move event only counts as movement when the
  // position really changed.
  lastCursor_ = services_.desktop.Cursor();
}

void InputFilter::Configure(const projector::WindowSettings& s) {
  leftDrag_ = s.leftClick == projector::LeftClick::kDragMoves;
  rightDrag_ = s.rightClick == projector::RightClick::kDragMoves;
  rightButtonOff_ = s.rightClick == projector::RightClick::kMovieMenu;
}

void InputFilter::RegisterCommands(bridge::CommandTable& table) {
  table.Register(bridge::kInputAndMenusFamily, "keypressexits",
                 [this](bridge::CommandContext&) { keyPressExits_ = true; });
  table.Register(bridge::kInputAndMenusFamily, "mousemoveexits",
                 [this](bridge::CommandContext&) { mouseMoveExits_ = true; });
  table.Register(bridge::kMovieDisplayFamily, "setdnd", [this](bridge::CommandContext& ctx) {
    singleDropVariable_ = ctx.Name(1);
    acceptingDrops_ = true;
  });
  table.Register(bridge::kMovieDisplayFamily, "setdnd_multiple", [this](bridge::CommandContext& ctx) {
    multipleDropVariable_ = ctx.Name(1);
    acceptingDrops_ = true;
  });
  // stopdnd keeps the variable names, so a later setdnd of either kind brings both variables back.
  table.Register(bridge::kMovieDisplayFamily, "stopdnd", [this](bridge::CommandContext&) { acceptingDrops_ = false; });
}

void InputFilter::DeliverDrop(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) {
    list += "|" + path;
    if (!singleDropVariable_.empty()) player_.SetVariable(singleDropVariable_, path);
  }
  // The single variable is set once per path and ends holding the last one. The list prefixes
  // every path with a bar, so a and b give "|a|b".
  if (!multipleDropVariable_.empty() && !paths.empty()) player_.SetVariable(multipleDropVariable_, list);
}

// Moving the window with a held button; true when the event belongs to the drag.
bool InputFilter::Drag(const InputEvent& e, MouseButton button) {
  using Kind = InputEvent::Kind;
  if (e.kind == Kind::kButtonDown && e.button == button && e.overPlayer && dragging_ == MouseButton::kNone) {
    const services::Rect outer = services_.window.Outer();
    grab_ = {e.cursor.x - outer.left, e.cursor.y - outer.top};
    dragging_ = button;
    return true;
  }
  if (dragging_ != button) return false;
  if (e.kind == Kind::kMouseMove) {
    // The window keeps the grab offset. Cursor 500,300 on a window at 400,250 gives grab 100,50,
    // and a move to 520,310 puts the window at 420,260.
    services_.window.MoveTo(e.cursor.x - grab_.x, e.cursor.y - grab_.y);
    return true;
  }
  if ((e.kind == Kind::kButtonUp && e.button == button) || e.kind == Kind::kFocusLost) {
    dragging_ = MouseButton::kNone;
    // Losing focus ends the drag but lets the event through; only the button-up is consumed.
    return e.kind == Kind::kButtonUp;
  }
  return false;
}

bool InputFilter::Handle(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  if (terminating_) return true;
  if (e.kind == Kind::kDrop) {
    if (acceptingDrops_) DeliverDrop(e.paths);
    // Drops never reach the player, whether accepted or not.
    return true;
  }
  if (screenSaverRun_ && keyPressExits_ && e.kind == Kind::kCharacter) {
    terminating_ = true;
    host_.RequestTerminate();
    return true;
  }
  if (e.kind == Kind::kMouseMove) {
    // lastCursor_ is updated on every move, so only a real change of position ends a screen-saver
    // run.
    const bool moved = !(e.cursor == lastCursor_);
    lastCursor_ = e.cursor;
    if (screenSaverRun_ && mouseMoveExits_ && moved) {
      terminating_ = true;
      host_.RequestTerminate();
      return true;
    }
  }
  if (e.kind == Kind::kEscapeDown && e.overPlayer) {
    lifecycle_.EscapePressed();
    services_.window.RequestClose();
    return true;
  }
  bool handled = false;
  // Checking dragging_ as well lets a drag in progress finish even if its setting is turned off
  // meanwhile. The left drag is only tried when the right one did not take the event.
  if (rightDrag_ || dragging_ == MouseButton::kRight) handled = Drag(e, MouseButton::kRight) || handled;
  if (!handled && (leftDrag_ || dragging_ == MouseButton::kLeft)) handled = Drag(e, MouseButton::kLeft);
  if (rightButtonOff_ && e.kind == Kind::kButtonDown && e.button == MouseButton::kRight) {
    if (menus_.ContextMenuEnabled()) services_.window.PopUpContextMenu();
    return true;
  }
  return handled;
}

}  // namespace lf::window
