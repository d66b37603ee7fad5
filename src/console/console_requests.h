#pragma once
// What both consoles read the same way: the answers to boxes, input and menu-click requests,
// whether the bridge knows a call, and the event lines of things the console opens nothing for.
#include <QJsonObject>
#include <optional>
#include <string>

#include "bridge/command_table.h"
#include "console/event_line.h"
#include "services/dialogs.h"
#include "services/window_host.h"
#include "window/input_filter.h"

namespace lf::console {

// The functions of the console's movie in player mode, called through ExternalInterface:
// lfc_call(command, args) calls fscommand from inside the movie, lfc_unset(name) makes a main
// timeline variable undefined.
inline constexpr const char* kMovieCallFunction = "lfc_call";
inline constexpr const char* kMovieUnsetFunction = "lfc_unset";

// The plain message box with the application's title.
services::DialogRequest MessageBox(const std::string& title, const std::string& text);
// The error box is answered Abort only by the answer "abort" (any case), otherwise Ignore.
services::ErrorBoxAnswer ErrorBoxAnswerFor(const std::string& answer);
// A dialog's result for a queued answer: a box takes the button the answer names (any case),
// else its default; a text dialog takes the answer as its text ("cancel" cancels); a file dialog
// takes it as the name typed (nothing typed cancels); a folder dialog as the folder typed (nothing
// typed confirms the folder it opened with).
services::DialogAnswer DialogAnswerFor(const services::DialogRequest& request, const std::string& answer);

// Whether the bridge runs a command for this name: "lumenforge." and a registered word.
bool KnownCall(const bridge::CommandTable& table, const std::string& command);

// An input request as the input filter takes it; nothing (and `problem` says why) for an unknown
// kind. `cursor` is where the mouse is when the request names no position.
std::optional<window::InputEvent> ReadInput(const QJsonObject& input, services::Point cursor, std::string* problem);
EventLine InputLine(const QJsonObject& input, bool handled);

// The menu item a click request names by its captions.
struct MenuItemRef {
  services::MenuKind menu = services::MenuKind::kMenuBar;
  int header = 0;
  int index = 0;
};
std::optional<MenuItemRef> FindMenuItem(const services::MenuSet& menus, const QJsonObject& click, std::string* problem);

// What the console opens or changes nothing for, and says instead.
EventLine SessionEventLine(const std::string& event, const std::string& value);  // "power", "wallpaper"
EventLine OpenUrlLine(const std::string& url);
EventLine OpenDocumentLine(const std::string& path);

}  // namespace lf::console
