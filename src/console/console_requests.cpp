/*
 * Turns the console's text answers and JSON requests into what the services and the input filter
 * take: dialog answers, input events and menu item references. It also builds the event lines for
 * requests the console only reports. Answers and command names are compared after
 * bridge::AsciiLowerCase, so their case never matters, while input kinds, button names and menu
 * captions must match exactly. No function keeps state; each reads only its arguments.
 */
#include "console/console_requests.h"

#include <QJsonArray>
#include <algorithm>
#include <iterator>

#include "bridge/bridge.h"

namespace lf::console {

services::DialogRequest MessageBox(const std::string& title, const std::string& text) {
  services::DialogRequest box;
  box.kind = "message";
  box.caption = title;
  box.text = text;
  return box;
}

// Only the lowered word itself aborts: "Abort" and "ABORT" do, but "abort " with a trailing space,
// or an empty answer, gives Ignore.
services::ErrorBoxAnswer ErrorBoxAnswerFor(const std::string& answer) {
  return bridge::AsciiLowerCase(answer) == "abort" ? services::ErrorBoxAnswer::kAbort
                                                   : services::ErrorBoxAnswer::kIgnore;
}

namespace {

// A file dialog's answer is what is typed into its name box; nothing typed cannot be opened.
// A folder dialog confirmed without a typed folder takes the one it opened with.
services::DialogAnswer FileDialogAnswer(const services::DialogRequest& request, const std::string& answer) {
  // Cancel is checked before the folder case, so the answer "cancel" never names a file or folder
  // called that.
  if (bridge::AsciiLowerCase(answer) == "cancel") return {"cancel", ""};
  const services::FileDialogSetup& files = request.files;
  if (request.kind == "folder") {
    // A typed folder name is resolved against the starting folder with no suffix; an empty answer
    // confirms the starting folder itself.
    return {"ok", answer.empty() ? files.folder : services::ResolveTypedFileName(answer, files.folder, "")};
  }
  // Unlike a folder dialog, a file dialog with nothing typed cancels.
  if (answer.empty()) return {"cancel", ""};
  return {"ok", services::ResolveTypedFileName(answer, files.folder, files.defaultSuffix)};
}

window::MouseButton ButtonNamed(const QString& name) {
  if (name == "left") return window::MouseButton::kLeft;
  if (name == "right") return window::MouseButton::kRight;
  if (name == "middle") return window::MouseButton::kMiddle;
  // Any other name, including a missing "button" member (read as an empty string), gives kNone.
  return window::MouseButton::kNone;
}

}  // namespace

services::DialogAnswer DialogAnswerFor(const services::DialogRequest& request, const std::string& answer) {
  // File and folder dialogs are handled first, so their answers are never matched against buttons.
  if (request.kind == "file" || request.kind == "folder") return FileDialogAnswer(request, answer);
  const std::string lower = bridge::AsciiLowerCase(answer);
  if (request.wantsText) {
    if (lower == "cancel") return {"cancel", ""};
    // Any answer but cancel confirms with the default button, and the text keeps the answer's
    // original case.
    return {request.defaultButton, answer};
  }
  // The first button whose lowered caption equals the lowered answer wins; for buttons {"Yes",
  // "No"} the answer "no" returns "No", spelled as the request spells it.
  for (const std::string& button : request.buttons) {
    if (bridge::AsciiLowerCase(button) == lower) return {button, ""};
  }
  // An unmatched answer, including an empty one, falls back to the default button rather than
  // failing.
  return {request.defaultButton, ""};
}

bool KnownCall(const bridge::CommandTable& table, const std::string& command) {
  const std::string name = bridge::AsciiLowerCase(command);
  // The prefix is compared on the lowered name, so its case never matters; a name shorter than the
  // prefix fails here.
  if (name.compare(0, bridge::kCommandPrefix.size(), bridge::kCommandPrefix) != 0) return false;
  // The table is asked only about the part after the prefix, already lowered.
  return table.Contains(std::string_view(name).substr(bridge::kCommandPrefix.size()));
}

std::optional<window::InputEvent> ReadInput(const QJsonObject& input, services::Point cursor, std::string* problem) {
  using Kind = window::InputEvent::Kind;
  static const std::pair<const char*, Kind> kKinds[] = {{"escape", Kind::kEscapeDown}, {"char", Kind::kCharacter},
                                                        {"move", Kind::kMouseMove},    {"down", Kind::kButtonDown},
                                                        {"up", Kind::kButtonUp},       {"focuslost", Kind::kFocusLost},
                                                        {"drop", Kind::kDrop}};
  const QString kind = input.value("kind").toString();
  const auto* found =
      std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return kind == QLatin1String(k.first); });
  // An unknown or missing kind sets `problem` and returns nothing, so `problem` must not be null.
  if (found == std::end(kKinds)) {
    *problem = "unknown input kind \"" + kind.toStdString() + "\"";
    return std::nullopt;
  }
  window::InputEvent event;
  event.kind = found->second;
  event.button = ButtonNamed(input.value("button").toString());
  // toInt falls back to the current cursor coordinate when "x" or "y" is absent or not a whole
  // number, so a request can give one coordinate and keep the other.
  event.cursor = {input.value("x").toInt(cursor.x), input.value("y").toInt(cursor.y)};
  // A missing "paths" member reads as an empty array, giving no paths.
  for (const QJsonValue& path : input.value("paths").toArray()) event.paths.push_back(path.toString().toStdString());
  return event;
}

EventLine InputLine(const QJsonObject& input, bool handled) {
  return EventLine("input").Add("kind", input.value("kind").toString().toStdString()).Add("handled", handled);
}

std::optional<MenuItemRef> FindMenuItem(const services::MenuSet& menus, const QJsonObject& click,
                                        std::string* problem) {
  const QString menu = click.value("menu").toString();
  const std::string item = click.value("item").toString().toStdString();
  const auto indexOf = [](const std::vector<std::string>& items, const std::string& caption) {
    const auto it = std::find(items.begin(), items.end(), caption);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
  };
  MenuItemRef ref;
  int index = -1;
  if (menu == "menubar") {
    const std::string caption = click.value("header").toString().toStdString();
    // The loop stops at the first matching caption, so with duplicate header captions the first
    // one is used; ref.menu keeps its default kMenuBar.
    ref.header = -1;
    for (size_t h = 0; h < menus.menuBar.size() && ref.header < 0; ++h)
      if (menus.menuBar[h].caption == caption) ref.header = static_cast<int>(h);
    // Items, like headers, take the first exact caption match; an unknown header leaves index at
    // -1.
    if (ref.header >= 0) index = indexOf(menus.menuBar[static_cast<size_t>(ref.header)].items, item);
  } else if (menu == "context") {
    ref.menu = services::MenuKind::kContextMenu;
    index = indexOf(menus.contextMenu, item);
  } else if (menu == "tray") {
    ref.menu = services::MenuKind::kTrayMenu;
    index = indexOf(menus.trayMenu, item);
  }
  // An unknown menu name, header or item all end here with index -1; the message names the menu
  // and item but not the header.
  if (index < 0) {
    *problem = "no menu item \"" + item + "\" in \"" + menu.toStdString() + "\"";
    return std::nullopt;
  }
  // ref.header is set only for the menubar; the context and tray menus keep its default 0.
  ref.index = index;
  return ref;
}

EventLine SessionEventLine(const std::string& event, const std::string& value) {
  // Only "power" reports its value as "action"; every other event, such as "wallpaper", reports it
  // as "path".
  return EventLine(event.c_str()).Add(event == "power" ? "action" : "path", value);
}

EventLine OpenUrlLine(const std::string& url) { return EventLine("openurl").Add("url", url); }

EventLine OpenDocumentLine(const std::string& path) { return EventLine("opendocument").Add("path", path); }

}  // namespace lf::console
