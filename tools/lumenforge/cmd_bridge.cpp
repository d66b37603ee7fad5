// `lumenforge bridge`: the command bridge on a HeadlessPlayer, driven by JSON lines.
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bridge/command_index.h"
#include "families/headless_bridge.h"
#include "lumenforge/bridge_console.h"
#include "lumenforge/cli.h"
#include "lumenforge/headless_console.h"
#include "lumenforge/player_console.h"
#include "platform/own_executable.h"

namespace lf::cli {

namespace {

constexpr const char* kHelp = R"(usage: lumenforge bridge [--trap-errors] [--settings FILE] [-- parameter...]
       lumenforge bridge --player [--trap-errors] [pack options] [-- parameter...]
       lumenforge bridge --status

Runs the command bridge with no window and no display, on a player that keeps the movie's
variables in memory and a model of the main window on a virtual 1024x768 screen (work area
1024x738, no frame, menu bar 20 pixels high). Reads one JSON object per line on stdin; writes
one JSON object per line on stdout, flushed after each. Timers, fades and other background
work run on the event loop between requests and during waits.

With --player the same requests drive a real projector on the display instead: it is packed
with a movie of the console's own and the pack options given (lumenforge pack --help), each
call is issued from inside the movie through the projector's real queue and bridge, the window
and its boxes are real (boxes get the queued answers), and the events are the same.

One line is one frame of the movie: its calls are issued together, and the next line is read
when they have all run. A command that waits (a box, a transfer, a fade) lets the calls issued
after it in its frame run first, nested in its wait; a movie reads a result in a later frame.

Requests (one line may combine several; they run in this order):
  {"answer": ["ok", "cancel", "<text>", ...]}  queue answers for the next dialogs
  {"unset": ["name", ...]}                     make variables undefined
  {"set": {"name": "value", ...}}              define variables (numbers and booleans as
                                               written; null makes a variable undefined)
  {"input": {"kind": K, ...}}                  user input through the input filter: K is
                                               "escape", "char", "move", "down", "up",
                                               "focuslost" or "drop"; "button": "left" |
                                               "right"; "x", "y" screen position; "paths"
                                               for a drop
  {"click": {"menu": M, "header": H, "item": I}}  choose a menu item by its caption; M is
                                               "menubar" (with the header), "context", "tray";
                                               {"click": {"menu": "balloon"}} clicks the balloon
  {"activate": true}                           the user activates the window
  {"close": true}                              the user asks the window to close
  {"call": "lumenforge.<word>", "args": "<argument string>"}
                                               raise the movie's FSCommand event
  {"calls": [{"call": C, "args": A}, ...]}     several calls issued in one frame
  {"get": "name"}                              read a variable
  {"window": true}                             the window model's whole state
  {"wait": {"ms": N}}                          run the event loop for N ms; with "name" the
                                               wait ends as soon as that variable is written,
                                               with "name" and "value" when it is written
                                               with that value

Events:
  {"event":"setvariable","name":..,"value":..}  a command wrote a variable
  {"event":"goto","target":..,"label":..}       a command sent a timeline to a label
  {"event":"gotoframe","frame":n}  {"event":"play"}  {"event":"loadmovie","level":n,"url":..}
  {"event":"property","name":..,"value":..}     a command set a player property
  {"event":"dialog","kind":..,"caption":..,"text":..,"buttons":[..]}
                                               a dialog; it takes the next queued answer
                                               (none queued: OK, empty text). File and
                                               folder dialogs add "folder" (file dialogs
                                               also "filters" and "defext"); their answer
                                               is the name typed, taken in that folder,
                                               or "cancel"
  {"event":"error","text":..}                   the error box (whole text, CR line breaks;
                                               answered Ignore unless the next queued
                                               answer is "abort"), a command that needs a
                                               display, or a request that could not be read
  {"event":"window", <fields>}                  the window changed: the changed fields of
                                               left, top, width, height, visible, minimized,
                                               maximized, closed, caption, opacity (0-255),
                                               topmost, statusbars, menubar, contextmenu,
                                               tray, captionbar, colorkey, shape, ownsize,
                                               alerts, minimizetotray, balloon; all of them
                                               in answer to "window"
  {"event":"desktop", <fields>}                 a command changed the desktop: cursor,
                                               focused, taskbarhidden
  {"event":"openurl","url":..}                  lumenforge.geturl would open this address
  {"event":"opendocument","path":..}            an embedded control's document would open
                                               with the desktop's handler
  {"event":"input","kind":..,"handled":..}      the filter kept the input from the movie
  {"event":"value","name":..,"value":..}        answer to "get" (value null when undefined)
  {"event":"done","call":..}                    after each call; "known":false is added
                                               when there is no command of that name
  {"event":"waited","name":..,"timedout":..}    a wait ended
  {"event":"exit"}                              the window closed, or the error box was
                                               answered Abort; the console ends (code 0)

Options:
  --trap-errors     start with error trapping on (as after lumenforge.traperrors)
  --settings FILE   a settings record (as pack --settings takes it): the window model is
                    set up from it, and the close rules read it afresh at every request
  --player          player mode (DISPLAY must be set): a real projector packed with the
                    pack options that follow; with LUMENFORGE_PLAYER_CONSOLE=PATH one is kept
                    at PATH for the consoles that follow with the same options, parameters,
                    working folder and environment, each in a fresh window
  --status          print the command status table as markdown and exit
  -- parameter...   the player's command-line parameters (lumenforge.cmdparameters);
                    parameter 0 is this program's full path

Example session:
  $ printf '%s\n' '{"set":{"b":"hello"}}' \
      '{"call":"lumenforge.other","args":"\"x\",b,\"y\",r"}' \
      '{"call":"lumenforge.cmdparameters","args":"\"1\",p","get":"p"}' \
      '{"call":"lumenforge.insertmenuheader","args":"\"File\""}' \
      | lumenforge bridge -- /S
  {"event":"done","call":"lumenforge.other"}
  {"event":"setvariable","name":"p","value":"/S"}
  {"event":"done","call":"lumenforge.cmdparameters"}
  {"event":"value","name":"p","value":"/S"}
  {"event":"window","height":440,"menubar":[{"caption":"File","items":[]}]}
  {"event":"done","call":"lumenforge.insertmenuheader"}
)";

std::string ExecutablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink(platform::kOwnExecutable, ec);
  return ec ? std::string("lumenforge") : path.string();
}

int PrintStatus() {
  families::HeadlessHost host;
  families::HeadlessBridge headless(host, host);
  std::cout << "# Command status\n\n"
               "Commands a movie can call, by family: how many of the listed words are built.\n"
               "Generated by `lumenforge bridge --status > docs/command-status.md`; do not edit by hand.\n\n"
            << bridge::CommandStatusMarkdown(headless.wiring.Table());
  return kOk;
}

}  // namespace

// Player mode: the pack options before "--", the projector's parameters after it.
int RunPlayerBridge(const std::vector<std::string>& args) {
  const auto split = std::find(args.begin(), args.end(), "--");
  PlayerOptions options;
  options.parameters.assign(split == args.end() ? split : split + 1, args.end());
  for (auto it = args.begin(); it != split; ++it) {
    if (*it == "--trap-errors") {
      options.trapErrors = true;
    } else if (*it != "--player") {
      options.packOptions.push_back(*it);
    }
  }
  const ParsedArgs pack = ParsePackArgs(options.packOptions);
  if (!pack.error.empty()) return Fail("bridge", pack.error + " (see --help)", kUsage);
  if (AnswerHelpOrVersion(pack, kHelp)) return kOk;
  if (!pack.positional.empty() || pack.Has("output") || pack.Has("desktop-file"))
    return Fail("bridge", "player mode packs the console's own movie: give no MOVIE, -o or --desktop-file", kUsage);
  if (qEnvironmentVariableIsEmpty("DISPLAY"))
    return Fail("bridge", "player mode runs a projector on the display: DISPLAY is not set (run it under Xvfb)",
                kUsage);
  int argc = 1;
  char name[] = "lumenforge";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  try {
    PlayerConsole backend(std::move(options));
    Console console(backend);
    return console.Run();
  } catch (const std::exception& e) {
    return Fail("bridge", e.what());
  }
}

int RunBridge(const std::vector<std::string>& args) {
  const auto split = std::find(args.begin(), args.end(), "--");
  if (std::find(args.begin(), split, "--player") != split) return RunPlayerBridge(args);
  ParsedArgs parsed = ParseArgs(args, {"settings"}, {"help", "trap-errors", "status"}, {"h=help"});
  if (!parsed.error.empty()) return Fail("bridge", parsed.error + " (see --help)", kUsage);
  if (AnswerHelpOrVersion(parsed, kHelp)) return kOk;
  // Qt Core only: the console never opens a display, whatever DISPLAY says.
  int argc = 1;
  char name[] = "lumenforge";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  if (parsed.Has("status")) return PrintStatus();
  try {
    HeadlessOptions options;
    options.commandLine = {ExecutablePath()};
    options.commandLine.insert(options.commandLine.end(), parsed.positional.begin(), parsed.positional.end());
    options.trapErrors = parsed.Has("trap-errors");
    options.settingsFile = parsed.Value("settings");
    if (options.settingsFile && !std::filesystem::exists(*options.settingsFile))
      return Fail("bridge", "no settings record at " + *options.settingsFile, kUsage);
    HeadlessConsole backend(std::move(options));
    Console console(backend);
    return console.Run();
  } catch (const std::exception& e) {
    return Fail("bridge", e.what());
  }
}

}  // namespace lf::cli
