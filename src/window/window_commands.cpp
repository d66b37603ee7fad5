/*
 * Registers the movie's window commands and runs each one against the window host, the desktop or
 * the player. Most handlers keep no state. The others share the colour-key switch and colour, the
 * no-scale switch, the shape bitmap with its on/off flag, the status bar texts and the label a
 * balloon click jumps to. Configure seeds the key colour and the no-scale switch from the
 * settings. Handlers capture this and references into the services, so both must outlive the
 * command table.
 */
#include "window/window_commands.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "projector/settings_record.h"
#include "services/player_control.h"
#include "window/input_filter.h"

namespace lf::window {

namespace {

// Negative sizes become 0.
int ClampSize(int v) { return std::clamp(v, 0, kMaxWindowSize); }

// At most `limit` UTF-16 units of `text`, never splitting a surrogate pair.
std::string Cut(const std::string& text, int limit) {
  // Length is counted in UTF-16 units of the QString, and text that is already short enough is
  // returned unchanged.
  QString s = QString::fromStdString(text);
  if (s.size() <= limit) return text;
  int end = limit;
  // A high surrogate left as the last kept unit is dropped as well, so a cut at 255 whose 255th
  // unit opens a pair keeps 254 units.
  if (end > 0 && s.at(end - 1).isHighSurrogate()) --end;
  return s.left(end).toStdString();
}

// The icon words are exact; any other word shows no balloon.
std::optional<services::BalloonIcon> IconNamed(const std::string& word) {
  using services::BalloonIcon;
  if (word == "none") return BalloonIcon::kNone;
  if (word == "info") return BalloonIcon::kInfo;
  if (word == "warning") return BalloonIcon::kWarning;
  if (word == "error") return BalloonIcon::kError;
  return std::nullopt;
}

}  // namespace

std::string WindowListText(const std::vector<services::TopLevelWindow>& windows) {
  std::string out;
  for (const services::TopLevelWindow& w : windows) {
    if (w.title.empty() || !w.visible || w.geometry.width <= 0 || w.geometry.height <= 0) continue;
    // Each entry begins with ";", so windows "A" (handle 5) and "B" (handle 7) give ";A,5;B,7",
    // and no qualifying windows give "".
    out += ";" + Cut(w.title, 255) + "," + std::to_string(w.handle);
  }
  return out;
}

WindowCommands::WindowCommands(services::Services& services, services::PlayerControl& player, InputFilter& input,
                               RecordReader readRecord)
    : services_(services), player_(player), input_(input), readRecord_(std::move(readRecord)) {}

void WindowCommands::Configure(const projector::WindowSettings& settings) {
  // Without a transparent colour in the settings, the key colour is 0.
  keyColor_ = settings.transparentColor.value_or(0);
  noScale_ = settings.noScale;
}

void WindowCommands::OnBalloonClicked() {
  // An empty label makes the click do nothing.
  if (!balloonLabel_.empty()) player_.GoToLabel("/", balloonLabel_);
}

void WindowCommands::RegisterCommands(bridge::CommandTable& table) {
  using bridge::CommandContext;
  const auto add = [&](const char* word, std::function<void(CommandContext&)> handler) {
    table.Register(bridge::kWindowAppearanceFamily, word, std::move(handler));
  };
  // Wraps a member function as a handler bound to this object.
  const auto member = [this](void (WindowCommands::*f)(CommandContext&)) {
    return [this, f](CommandContext& ctx) { (this->*f)(ctx); };
  };
  services::WindowHost& window = services_.window;
  services::Desktop& desktop = services_.desktop;

  // State and geometry.
  add("minimize", [&window](CommandContext&) { window.Minimize(); });
  add("maximize", [&window](CommandContext&) { window.Maximize(); });
  add("restore", [&window](CommandContext&) {
    window.Restore();
    window.Show();
  });
  add("size", member(&WindowCommands::Size));
  add("position", member(&WindowCommands::Position));
  add("getsize", [&window](CommandContext& ctx) {
    const services::Rect outer = window.Outer();
    ctx.SetResult(1, std::to_string(outer.width));
    ctx.SetResult(2, std::to_string(outer.height));
  });
  add("getposition", [&window](CommandContext& ctx) {
    const services::Rect outer = window.Outer();
    ctx.SetResult(1, std::to_string(outer.left));
    ctx.SetResult(2, std::to_string(outer.top));
  });
  add("shake", member(&WindowCommands::Shake));
  add("showinscreen", member(&WindowCommands::ShowInScreen));
  add("setwindowtitle", [&window](CommandContext& ctx) { window.SetCaption(ctx.Value(1)); });
  add("hidecaption", member(&WindowCommands::HideCaption));
  add("taskbarblink", [&window](CommandContext&) { window.Alert(); });
  add("setwindowfocus",
      [&desktop](CommandContext& ctx) { desktop.FocusWindow(static_cast<uint32_t>(ctx.LenientInt(1))); });

  // Appearance.
  add("alpha", member(&WindowCommands::Alpha));
  add("settransparency", member(&WindowCommands::SetTransparency));
  add("settransparentcolor", member(&WindowCommands::SetTransparentColor));
  add("setbgcolor", [](CommandContext& ctx) { ctx.Player().SetBGColor(ctx.Value(1)); });
  add("setbgcolour", [](CommandContext& ctx) { ctx.Player().SetBGColor(ctx.Value(1)); });
  add("maskon", member(&WindowCommands::MaskOn));
  add("maskoff", member(&WindowCommands::MaskOff));
  add("maskadd", member(&WindowCommands::MaskAdd));
  add("allowscale", member(&WindowCommands::AllowScale));
  add("setshowallmode", [&window](CommandContext& ctx) {
    window.SetMovieAtOwnSize(false);
    ctx.Player().SetScale("NoScale");
  });
  add("statusbar", [this](CommandContext&) {
    statusBars_.emplace_back();
    services_.window.SetStatusBars(statusBars_);
  });
  add("statusbartext", member(&WindowCommands::StatusBarText));

  // Screen, mouse and other windows.
  add("getresolution", [&desktop](CommandContext& ctx) {
    const services::Rect screen = desktop.Screen();
    ctx.SetResult(1, std::to_string(screen.width));
    ctx.SetResult(2, std::to_string(screen.height));
  });
  add("getmouseposition", [&desktop](CommandContext& ctx) {
    const services::Point cursor = desktop.Cursor();
    ctx.SetResult(1, std::to_string(cursor.x));
    ctx.SetResult(2, std::to_string(cursor.y));
  });
  add("setmouseposition", member(&WindowCommands::SetMousePosition));
  add("getwindowlist", [&desktop](CommandContext& ctx) { ctx.SetResult(1, WindowListText(desktop.Windows())); });
  add("hidetaskbar", [&desktop](CommandContext& ctx) {
    const std::string on = ctx.Value(1);
    // Only the exact words "true" and "false" act; any other word leaves the taskbar as it is.
    if (on == "true") desktop.SetTaskbarHidden(true);
    if (on == "false") desktop.SetTaskbarHidden(false);
  });
  add("startdrag", [this](CommandContext&) { input_.SetLeftDrag(true); });
  add("stopdrag", [this](CommandContext&) { input_.SetLeftDrag(false); });

  // Tray icon.
  add("showtrayicon", [&window](CommandContext&) { window.SetTrayIcon(true, window.Caption()); });
  add("hidetrayicon", [&window](CommandContext&) { window.SetTrayIcon(false, window.Caption()); });
  add("minimizetotray", [&window](CommandContext& ctx) {
    const std::string on = ctx.Value(1);
    if (on == "true") window.SetMinimizeToTray(true);
    if (on == "false") window.SetMinimizeToTray(false);
  });
  add("trayiconballoon", member(&WindowCommands::TrayIconBalloon));
}

// Width, then height, each applied as soon as it is converted.
void WindowCommands::Size(bridge::CommandContext& ctx) {
  services::WindowHost& window = services_.window;
  const int width = ClampSize(ctx.StrictInt(1));
  // The height is read back from the window, so setting the width keeps the current height. The
  // second call likewise keeps whatever width the window actually took.
  window.SetOuterSize(width, window.Outer().height);
  const int height = ClampSize(ctx.StrictInt(2));
  window.SetOuterSize(window.Outer().width, height);
}

void WindowCommands::Position(bridge::CommandContext& ctx) {
  services::WindowHost& window = services_.window;
  const int left = ctx.StrictInt(1);
  // The first move keeps the current top, and the second keeps the left edge the window actually
  // reached.
  window.MoveTo(left, window.Outer().top);
  const int top = ctx.StrictInt(2);
  window.MoveTo(window.Outer().left, top);
}

// The waits hold the program on purpose: the shake is all that happens meanwhile.
void WindowCommands::Shake(bridge::CommandContext& ctx) {
  // A count of zero or less skips the loop but still puts the window back where it started. Each
  // round takes 20 ms: a count of 3 alternates between (left+2, top+2) and (left-2, top-2) three
  // times over 60 ms, then returns.
  const int count = std::min(ctx.StrictInt(1), kMaxShakeCount);
  services::WindowHost& window = services_.window;
  const services::Rect at = window.Outer();
  for (int i = 0; i < count; ++i) {
    window.MoveTo(at.left + 2, at.top + 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    window.MoveTo(at.left - 2, at.top - 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  window.MoveTo(at.left, at.top);
}

void WindowCommands::ShowInScreen(bridge::CommandContext& ctx) {
  const int index = ctx.LenientInt(1);
  const std::vector<services::Rect> monitors = services_.desktop.Monitors();
  if (index < 0 || index >= static_cast<int>(monitors.size()))
    throw std::runtime_error("Monitor index out of bounds (" + std::to_string(index) + ")");
  const services::Rect m = monitors[static_cast<size_t>(index)];
  services::Rect w = services_.window.Outer();
  // Right and bottom overflow are corrected first, then left and top, so a window larger than the
  // monitor ends at the monitor's top-left corner. On a monitor {0, 0, 1920, 1080}, a window at
  // left 1800 with width 400 moves to left 1520.
  if (w.left + w.width > m.left + m.width) w.left = m.left + m.width - w.width;
  if (w.top + w.height > m.top + m.height) w.top = m.top + m.height - w.height;
  if (w.left < m.left) w.left = m.left;
  if (w.top < m.top) w.top = m.top;
  services_.window.MoveTo(w.left, w.top);
}

bool WindowCommands::RecordWantsNoTitleBar() {
  try {
    // Any failure to read the record counts as no request, so the title bar comes back.
    const std::vector<std::string> lines = readRecord_();
    // The size is checked before indexing, and only the exact value "SC1" asks for no title bar.
    return lines.size() > projector::kLineNoTitleBar && lines[projector::kLineNoTitleBar] == "SC1";
  } catch (const std::exception&) {
    return false;
  }
}

void WindowCommands::HideCaption(bridge::CommandContext& ctx) {
  services::WindowHost& window = services_.window;
  const std::string on = ctx.Value(1);
  const services::Rect outer = window.Outer();
  if (on == "true") {
    window.SetCaptionBar(false);
    window.SetClientSize(window.Client().width, outer.height);
  } else if (on == "false") {
    // Giving the caption back re-creates the window, which applies line 29 again.
    window.SetCaptionBar(!RecordWantsNoTitleBar());
    // The outer height taken before the change is put back once the caption returns; any word
    // other than true or false does nothing.
    window.SetOuterSize(window.Outer().width, outer.height);
  }
}

void WindowCommands::Alpha(bridge::CommandContext& ctx) {
  const int opacity = ctx.StrictInt(1);
  // Values outside 0..255 are ignored without an error.
  if (opacity >= 0 && opacity <= 255) services_.window.SetOpacity(opacity);
}

void WindowCommands::SetTransparency(bridge::CommandContext& ctx) {
  const std::string key = ctx.Value(1);
  if (key == "true" || key == "false") {
    // The switch is remembered so that settransparentcolor can re-apply the key with a new colour.
    colorKey_ = key == "true";
    services_.window.SetColorKey(colorKey_, keyColor_);
  }
  ctx.Value(2);  // the 16-bit display switch has no meaning here
}

void WindowCommands::SetTransparentColor(bridge::CommandContext& ctx) {
  // The colour is stored even while keying is off, and it takes effect at the next settransparency
  // true.
  keyColor_ = projector::DecodeColor(ctx.Value(1));
  if (colorKey_) services_.window.SetColorKey(true, keyColor_);
}

void WindowCommands::MaskOn(bridge::CommandContext& ctx) {
  // The file is read before any state changes, so a failed read leaves the previous mask and
  // shaping state as they were.
  mask_ = ReadBmpFile(ctx.NativePath(1));
  shaping_ = true;
  // Shaping removes the caption bar; maskoff gives it back unless the record asks for none.
  services_.window.SetCaptionBar(false);
  services_.window.SetShape(true, MaskRegion(mask_));
}

void WindowCommands::MaskOff(bridge::CommandContext&) {
  shaping_ = false;
  services_.window.SetCaptionBar(!RecordWantsNoTitleBar());
  services_.window.SetShape(false, {});
}

void WindowCommands::MaskAdd(bridge::CommandContext& ctx) {
  const int x = ctx.StrictInt(1);
  const int y = ctx.StrictInt(2);
  const MaskBitmap piece = ReadBmpFile(ctx.NativePath(3));
  // Pastes at most the top-left 40 x 40 pixels of the piece at (x, y), clipped to the current
  // mask, so with no mask loaded nothing is written. While shaping is off only the stored bitmap
  // changes, and the next maskon replaces it.
  CopySquare(piece, 40, mask_, x, y);
  if (shaping_) services_.window.SetShape(true, MaskRegion(mask_));
}

void WindowCommands::AllowScale(bridge::CommandContext& ctx) {
  const std::string scale = ctx.Value(1);
  // "false" keeps the movie at its own size in show-all mode. "true" lets it scale, with the
  // second word choosing exact fit or show all; any other second word keeps the current mode. For
  // any other first word only the own-size setting is re-sent.
  if (scale == "false") {
    noScale_ = true;
    ctx.Player().SetScaleMode(services::kScaleShowAll);
  } else if (scale == "true") {
    const std::string stretch = ctx.Value(2);
    if (stretch == "true") ctx.Player().SetScaleMode(services::kScaleExactFit);
    if (stretch == "false") ctx.Player().SetScaleMode(services::kScaleShowAll);
    noScale_ = false;
  }
  services_.window.SetMovieAtOwnSize(noScale_);
}

void WindowCommands::StatusBarText(bridge::CommandContext& ctx) {
  const std::string text = ctx.Value(1);
  if (statusBars_.empty()) return;  // no bar yet: nothing to write into
  // Only the text of the last bar changes.
  statusBars_.back() = text;
  services_.window.SetStatusBars(statusBars_);
}

// y is converted before x.
void WindowCommands::SetMousePosition(bridge::CommandContext& ctx) {
  const int y = ctx.StrictInt(2);
  const int x = ctx.StrictInt(1);
  services_.desktop.SetCursor({x, y});
}

void WindowCommands::TrayIconBalloon(bridge::CommandContext& ctx) {
  // Title and text are cut to 63 and 255 UTF-16 units. The time is clamped to 0..255 seconds and
  // passed in milliseconds, so 10 becomes 10000.
  const std::string title = Cut(ctx.Value(1), 63);
  const std::string text = Cut(ctx.Value(2), 255);
  const std::string iconWord = ctx.Value(3);
  const int seconds = std::clamp(ctx.StrictInt(4), 0, 255);
  // The label is stored even when the icon word is unknown and no balloon is shown.
  balloonLabel_ = ctx.Value(5);
  if (const auto icon = IconNamed(iconWord)) services_.window.ShowBalloon(title, text, *icon, seconds * 1000);
}

}  // namespace lf::window
