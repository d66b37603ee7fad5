/*
 * Registers the words of the movie and display family into a command table, each as a lambda that
 * reads its arguments from a CommandContext. Display modes, the tips dialog and the joystick start
 * as the console's models, and the setters can swap them; lambdas that capture this reach whatever
 * is installed when they run. Only setdxres sets modeChanged_, and OnPlayerEnd, which the
 * destructor also runs, stops the joystick and puts the mode back only when that flag is set. The
 * copy words report their failures in a message box instead of failing the command.
 */
#include "display/display_family.h"

#include <QUrl>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "display/temp_copy.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/user_folders.h"
#include "services/player_control.h"
#include "services/services.h"
#include "system/images/capture_file.h"

namespace lf::display {

namespace {

using bridge::CommandContext;

// The base of a folder: its file URL ending in "/".
std::string FolderBase(const std::string& nativeFolder) {
  std::string url =
      QUrl::fromLocalFile(QString::fromStdString(nativeFolder)).toString(QUrl::FullyEncoded).toStdString();
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

std::string AbsoluteFolder(const std::string& moviePath) {
  std::string native = platform::NativePath(moviePath);
  // A relative path is joined to the current folder, so "movies" becomes "<current>/movies", and
  // an empty path becomes the current folder followed by "/".
  if (native.empty() || native.front() != '/') native = platform::CurrentFolder() + "/" + native;
  return native;
}

// The relative path a movie gives, with Windows separators as slashes.
std::string RelativePath(std::string path) {
  // Each backslash becomes a slash, so "data\a.swf" becomes "data/a.swf"; the path is taken by
  // value and changed in place.
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

DisplayFamily::DisplayFamily(services::Services& services)
    : services_(services),
      modes_(MakeVirtualDisplayModes()),
      tips_(MakeTipsDialogThrough(services.dialogs)),
      joystick_(services.window, MakeSdlJoystickDevice()) {}

// The destructor runs the same teardown as the player's end: the joystick is stopped, and a mode
// entered by setdxres is restored.
DisplayFamily::~DisplayFamily() { OnPlayerEnd(); }

void DisplayFamily::RegisterCommands(bridge::CommandTable& table) {
  RegisterMovieCommands(table);
  RegisterDisplayCommands(table);
}

void DisplayFamily::OnPlayerEnd() {
  joystick_.Stop();
  // setresolution never sets modeChanged_, so the size it sets is not undone here.
  if (modeChanged_) modes_->RestoreOriginal();
  // Clearing the flag means a later call, such as the one from the destructor, restores nothing a
  // second time.
  modeChanged_ = false;
}

void DisplayFamily::RegisterMovieCommands(bridge::CommandTable& table) {
  const auto family = bridge::kMovieDisplayFamily;
  table.Register(family, "loadmovie", [](CommandContext& ctx) {
    const int level = ctx.StrictInt(1);
    const std::string url = ctx.Value(2);
    ctx.Player().LoadMovie(level, url);
  });
  table.Register(family, "setvar", [](CommandContext& ctx) {
    const std::string name = ctx.Value(1);
    const std::string value = ctx.Value(2);
    ctx.Player().SetVariable(name, value);
  });
  table.Register(family, "baseurl", [](CommandContext& ctx) { ctx.Player().SetBase(ctx.Value(1)); });
  table.Register(family, "setswfdir",
                 [](CommandContext& ctx) { ctx.Player().SetBase(FolderBase(platform::CurrentFolder())); });
  table.Register(family, "setswfdir_adv",
                 [](CommandContext& ctx) { ctx.Player().SetBase(FolderBase(AbsoluteFolder(ctx.Value(1)))); });
  // loadswf and prepfile share this handler; it copies argument 1, taken relative to the current
  // folder, to the same relative path under the private temp folder. Only std::runtime_error is
  // caught here; any other exception still fails the command.
  auto copyToTemp = [](CommandContext& ctx) {
    const std::string relative = RelativePath(ctx.Value(1));
    try {
      CopyIntoTempFolder(platform::CurrentFolder(), relative, platform::PrivateTempFolder());
    } catch (const std::runtime_error& e) {
      // The copy reports its own failures in a box; the command itself fails nothing.
      ctx.Dialogs().ShowMessage(e.what());
    }
  };
  table.Register(family, "loadswf", copyToTemp);
  table.Register(family, "prepfile", copyToTemp);

  table.Register(family, "savebmp_movie", [this](CommandContext& ctx) {
    const std::string path = ctx.NativePath(1);
    // The whole client area is captured at its position in screen coordinates.
    const services::Rect client = ctx.Window().Client();
    system::images::SaveCapture(services_.screen, client.left, client.top, client.width, client.height, false, path);
  });
  table.Register(family, "savebmp_moviearea", [this](CommandContext& ctx) {
    const int x = ctx.StrictInt(1);
    const int y = ctx.StrictInt(2);
    const int width = ctx.StrictInt(3);
    const int height = ctx.StrictInt(4);
    const std::string path = ctx.NativePath(5);
    const services::Rect client = ctx.Window().Client();
    // x and y are offsets from the client area's top-left corner: with the client area at (100,
    // 50), x = 10 and y = 20 capture from (110, 70).
    system::images::SaveCapture(services_.screen, client.left + x, client.top + y, width, height, false, path);
  });
}

void DisplayFamily::RegisterDisplayCommands(bridge::CommandTable& table) {
  const auto family = bridge::kMovieDisplayFamily;
  table.Register(family, "setresolution", [this](CommandContext& ctx) {
    // setresolution reads its integers leniently, while setdxres reads them strictly; the outcome
    // goes to argument 3.
    const int width = ctx.LenientInt(1);
    const int height = ctx.LenientInt(2);
    // The new size stays after the player ends.
    ctx.SetBoolResult(3, modes_->SetSize(width, height));
  });
  table.Register(family, "getdisplaymodes",
                 [this](CommandContext& ctx) { ctx.SetResult(1, ModeListText(modes_->Modes())); });
  table.Register(family, "setdxres", [this](CommandContext& ctx) {
    // The arguments are width (1), height (2) and bits (3).
    const int bits = ctx.StrictInt(3);
    const int width = ctx.StrictInt(1);
    const int height = ctx.StrictInt(2);
    // A refused mode fails the command with a message such as "(800x600 16bit)", and modeChanged_
    // stays as it was.
    if (!modes_->EnterFullScreen(width, height, bits)) {
      throw std::runtime_error("Display mode cannot be changed (" + std::to_string(width) + "x" +
                               std::to_string(height) + " " + std::to_string(bits) + "bit)");
    }
    modeChanged_ = true;
  });
  table.Register(family, "showtips", [this](CommandContext& ctx) {
    const std::vector<std::string> tips = SplitTips(ctx.Value(1));
    ctx.Dialogs();  // the dialog lets events run: what was read ahead is forgotten
    // showTipsOnStartup_ starts true and keeps the checkbox state from the last dialog, so each
    // showing starts from the previous choice; that state is also written to argument 2.
    showTipsOnStartup_ = tips_->Show(tips, showTipsOnStartup_);
    ctx.SetBoolResult(2, showTipsOnStartup_);
  });
  // joystickon while a capture is running keeps that capture, because Start returns when its timer
  // already exists.
  table.Register(family, "joystickon", [this](CommandContext&) { joystick_.Start(); });
  table.Register(family, "joystickoff", [this](CommandContext&) { joystick_.Stop(); });
}

}  // namespace lf::display
