/*
 * WindowLifecycle registers itself in its constructor to receive the window's events, and keeps
 * one set of flags: Configure fills them, OnActivate and OnCloseQuery read them, and the close
 * path updates them. Configure must run before the first activation, because activation applies
 * the maximise, placement, start-hidden and translucency settings from it. Each close request goes
 * through OnCloseQuery, which reads the settings record again, may pass the decision to the
 * movie's exit handler label, and fades out when the close is allowed. OnClosed sets closed_,
 * which stops later activations and fades.
 */
#include "window/window_lifecycle.h"

#include <algorithm>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "projector/settings_record.h"
#include "services/player_control.h"

namespace lf::window {

WindowLifecycle::WindowLifecycle(services::Services& services, services::PlayerControl& player,
                                 bridge::BridgeState& bridgeState, RecordReader readRecord)
    : services_(services), player_(player), bridgeState_(bridgeState), readRecord_(std::move(readRecord)) {
  services_.window.SetEvents(this);
}

void WindowLifecycle::Configure(const projector::WindowSettings& s) {
  maximizeRequest_ = s.initialSize == projector::InitialSize::kMaximized;
  startHidden_ = s.initialSize == projector::InitialSize::kMinimized;
  customPlacement_ = s.placement == projector::Placement::kCustom;
  placeTop_ = s.top;
  placeLeft_ = s.left;
  translucent_ = s.translucent;
  // Opacities are 0 to 255; a larger target is taken as opaque.
  targetOpacity_ = std::clamp(s.opacity, 0, 255);
  fadeIn_ = s.fadeIn;
  fadeInStep_ = s.fadeInStep;
  fadeOut_ = s.fadeOut;
  fadeOutStep_ = s.fadeOutStep;
  // A translucent window starts fully transparent, so nothing shows until the fade-in or the
  // activation sets its opacity.
  if (translucent_) services_.window.SetOpacity(0);
  if (startHidden_) {
    // Until this timer fires, each activation pushes the window off screen; the first activation
    // after it brings the window back.
    services_.loop.After(kStartHiddenArmMs, [this] { startHiddenArmed_ = true; });
  }
}

void WindowLifecycle::RegisterCommands(bridge::CommandTable& table) {
  table.Register(bridge::kWindowLifecycleFamily, "exit", [this](bridge::CommandContext& ctx) { Exit(ctx); });
}

void WindowLifecycle::OnActivate() {
  if (closed_) return;
  services::WindowHost& window = services_.window;
  if (maximizeRequest_) {
    maximizeRequest_ = false;
    window.Maximize();
  }
  if (customPlacement_) window.MoveTo(placeLeft_, placeTop_);
  if (startHidden_) {
    // The first activations keep the window off the screen; once armed, the user's
    // activation (e.g. from the taskbar) brings it back for good.
    const services::Rect outer = window.Outer();
    // The two moves cancel out: a window at left 100 goes to -2900 while unarmed and returns to
    // 100 on the armed activation.
    if (startHiddenArmed_) {
      startHidden_ = false;
      window.MoveTo(outer.left + 3000, outer.top);
    } else {
      window.MoveTo(outer.left - 3000, outer.top);
    }
  }
  // The fade starts at opacity 1, so it is skipped for a target of 0 or 1; fadeInDone_ keeps it to
  // one fade per run.
  if (translucent_ && fadeIn_ && !fadeInDone_ && targetOpacity_ > 1) FadeIn();
  if (translucent_ && !closed_) window.SetOpacity(targetOpacity_);
}

void WindowLifecycle::FadeIn() {
  int v = 1;
  do {
    services_.loop.Wait(kFadeStepMs);
    // Wait keeps the loop running, so a close can arrive during the fade; the fade stops then.
    if (closed_ || closing_) return;
    services_.window.SetOpacity(v);
    fadeInDone_ = true;
    v = fadeInStep_ > 0 ? std::min(v + fadeInStep_, targetOpacity_) : targetOpacity_;
  } while (v < targetOpacity_);
}

void WindowLifecycle::FadeOut() {
  int v = targetOpacity_;
  while (v > 1) {
    services_.loop.Wait(kFadeStepMs);
    if (closed_) return;
    services_.window.SetOpacity(v);
    fadeInDone_ = true;
    // Target 200 with step 60 shows 200, 140, 80 and 20, then v becomes 1 and the loop ends.
    v = fadeOutStep_ > 0 ? std::max(v - fadeOutStep_, 1) : 1;
  }
}

// Line 14: "NOKE" refuses a close by Escape, "AF4" every close the user asks for.
bool WindowLifecycle::CloseAllowedByRecord() {
  std::vector<std::string> lines;
  try {
    lines = readRecord_();
  } catch (const std::exception&) {
    return true;  // no record: no rule
  }
  // A record too short to hold the close line sets no rule.
  if (lines.size() <= projector::kLineClose) return true;
  const std::string& rule = lines[projector::kLineClose];
  if (rule == "NOKE") return !escapePressed_;
  if (rule == "AF4") return false;
  return true;
}

bool WindowLifecycle::OnCloseQuery() {
  // FadeOut's waits can deliver another close query; closing_ refuses it until this one returns.
  if (closing_ || closed_) return false;
  if (forced_) return true;
  closing_ = true;
  bool allowed = CloseAllowedByRecord();
  // The Escape press counts only for the close request it came with.
  escapePressed_ = false;
  if (!bridgeState_.exitHandlerLabel.empty()) {
    // When an exit handler label is set, the movie gets the label and the close is refused, unless
    // lumenforge.exit asked for it.
    allowed = false;
    try {
      player_.GoToLabel("/", bridgeState_.exitHandlerLabel);
    } catch (const std::exception&) {
      // A movie that cannot take the label still gets its close decided.
    }
  }
  // A close asked for by the exit command is always allowed; the window is minimised first.
  if (exitCommand_) {
    services_.window.Minimize();
    allowed = true;
  }
  if (translucent_ && allowed && fadeOut_) FadeOut();
  closing_ = false;
  return allowed;
}

void WindowLifecycle::OnClosed() {
  closed_ = true;
  services_.desktop.SetTaskbarHidden(false);
}

void WindowLifecycle::RequestExit() {
  escapePressed_ = true;
  exitCommand_ = true;
  services_.window.RequestClose();
}

void WindowLifecycle::Exit(bridge::CommandContext& ctx) {
  if (ctx.Arguments().empty()) return RequestExit();
  const std::string mode = ctx.Value(1);
  const std::string message = ctx.Value(2);
  // Any mode other than "ask" exits at once, without a dialog.
  if (mode != "ask") return RequestExit();
  services::DialogRequest ask;
  ask.kind = "confirm";
  ask.caption = services_.window.Caption();
  ask.text = message;
  ask.buttons = {"ok", "cancel"};
  // Only the "ok" button ends the program; cancel or any other answer keeps it running.
  if (ctx.Dialogs().ShowDialog(ask).button == "ok") RequestExit();
}

}  // namespace lf::window
