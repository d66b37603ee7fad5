#pragma once
// The launcher `pack --desktop-file` writes beside a projector: a Desktop Entry file that starts
// it from the desktop's menus and file manager, and the icon that entry shows (the projector's
// ICON resource as PNG, or the Lumenforge emblem).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf::cli {

// A value of type string or localestring: backslash, tab, CR and LF escaped, a leading space
// kept as \s, other control characters left out.
std::string DesktopEntryString(std::string_view text);

// One argument of an Exec line: in double quotes (with ", `, $ and \ escaped inside) when it holds
// a reserved character, every % doubled, and then escaped as a string value.
std::string DesktopExecArgument(std::string_view argument);

// The picture as PNG: a PNG as it is; a JPEG, a BMP or the largest picture of an ICO file
// converted (an icon keeps its transparency). Nothing, with `why`, for any other or a damaged
// picture.
std::optional<std::string> IconAsPng(std::string_view picture, std::string& why);

// The Lumenforge emblem as an SVG document: the drawing the player shows as a projector's window
// icon when it carries no ICON.
std::string_view EmblemSvg();

// What `--desktop-file` writes for the projector at `output`, worked out before anything is written.
struct Launcher {
  std::string entryPath;  // OUTPUT.desktop
  std::string entry;
  std::string iconPath;  // OUTPUT.png, or OUTPUT.svg for the emblem
  std::string icon;
  std::vector<std::string> warnings;  // what the entry cannot do as asked, and why
};

// `caption` is line 2 of the settings record; the entry is named after it unless it is empty or
// the caption of a new project, and after the projector's file name then. `iconResource` is the
// ICON resource's bytes when the projector carries one. False, with `error`, when the projector's
// path cannot stand in a desktop entry (not UTF-8, or control characters).
bool PlanLauncher(const std::string& output, std::string_view caption, const std::string* iconResource,
                  Launcher& launcher, std::string& error);

}  // namespace lf::cli
