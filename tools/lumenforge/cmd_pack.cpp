// lumenforge pack: player stub + movie + settings record (+ runtime, + extra resources) -> one executable.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <span>

#include "lumenforge/cli.h"
#include "lumenforge/desktop_entry.h"
#include "lumenforge/input_files.h"
#include "lumenforge/progress_bar.h"
#include "platform/ascii.h"
#include "platform/own_executable.h"
#include "platform/user_folders.h"
#include "platform/whole_file.h"
#include "projector/engine_bundle.h"
#include "projector/engine_pack.h"
#include "projector/resources.h"
#include "projector/runtime_bundle.h"
#include "projector/settings_record.h"
#include "swf/command_scan.h"

namespace lf::cli {

namespace {

namespace fs = std::filesystem;
using namespace lf::projector;

// Turns one movie into a projector executable. It reads a player stub, the movie, a settings
// record and optional runtime, engine and extra files, appends them to the bare stub as named
// resources and writes the result as an executable, optionally with a desktop launcher and icon.
// ParsePackArgs rewrites the folder flags and parses against option lists built from the Choices,
// Switches and Numbers tables, and Pack runs a Packer over the result. Packer::Run checks the
// output, turns the options into per-line edits and loads the inputs in a fixed order. Nothing is
// written until every input has loaded.
constexpr const char* kSub = "pack";

constexpr const char* kHelp = R"(usage: lumenforge pack MOVIE.swf -o OUTPUT [options]

Joins the player stub, the movie and a settings record into one executable.
Settings start from the record of a new project; each option below changes one line.

output and inputs:
  -o, --output FILE         the executable to write (made executable; written atomically
                            beside FILE; a link is written through; a device or pipe such
                            as /dev/stdout is written into; a folder is refused)
  --stub FILE               the player stub (an ELF file); default: lumenforge-player next to
                            this program (lumenforge-launcher with --standalone). A stub that
                            already carries resources is cut back to its bare stub first.
  --settings FILE           take this settings record as is (34 lines; a short record is
                            stored with a warning); options below then change single lines
  --set-line N=TEXT         set line N (0 to 33) of the record to TEXT, after every other option
  --embed-runtime[=DIR]     store the player runtime folder as the resource OCXRES; default DIR:
                            the runtime installed next to this program, else
                            ./node_modules/@ruffle-rs/ruffle
  --standalone[=DIR]        carry the engine as the resource ENGINE: the player with Qt, the
                            browser and every library a desktop without Qt lacks, so that the
                            projector plays on Debian 12 and newer with only the desktop basics.
                            Its first start installs the engine per user. Default DIR: the
                            engine built next to this program. Compressing the engine takes
                            minutes once; the result is kept in $XDG_CACHE_HOME/lumenforge/
  --resource NAME=FILE      add FILE as resource NAME (repeatable)
  --desktop-file            also write OUTPUT.desktop, a launcher for the desktop's menus
                            and file manager, and its icon: OUTPUT.png from the ICON
                            resource (PNG, JPEG, BMP or ICO), else the emblem as OUTPUT.svg
  -q, --quiet               no progress lines

window (line):
  --transparent-background  (0) TBG: transparent window background
  --border BT1..BT6         (1) single, sizeable, dialog, tool, sizeable-tool, none
  --caption TEXT            (2) window caption and taskbar text
  --on-top                  (3) SOT1: stay on top of other windows
  --size MAX|MIN|FLA|CUS    (4) maximised, start hidden, the movie's size, custom
  --height N, --width N     (5, 6) outer size in pixels for --size CUS (given alone they
                            imply --size CUS)
  --position CEN|CUS        (7) centred, or custom at --top/--left
  --top N, --left N         (8, 9) position for --position CUS (given alone they imply it)
  --quality HI|LO           (10) player quality
  --full-menu               (11) SM1: the player's full right-click menu
  --left-click LC1|LC2|ALLOFF   (12) drag moves the window | normal | movie gets no input
  --right-click RC1|RC2|RC3     (13) drag moves the window | player menu | movie's own menu
  --close ESC|NOKE|AF4      (14) Escape closes | Escape does not close | only the exit
                            command closes
  --translucent             (15) TR1: translucent window
  --opacity N               (16) target opacity 0 to 255
  --fade-in, --fade-in-step N     (17, 18) fade in (with --translucent), step 1 to 255
  --fade-out, --fade-out-step N   (19, 20) fade out (with --translucent), step 1 to 255
  --base URL                (21) base URL for the movie's relative URLs (NO: none)
  --stretch, --keep-aspect  (22) KAR1 stretch to the window | KAR0 keep the aspect ratio
  --no-scale                (23) SCA1: keep the movie's own pixel size
  --panel-colour #RRGGBB|NO (24) colour behind the player (also --panel-color)
  --bgcolor #RRGGBB         (25) the player's background colour
  --tray-icon               (27) SIT1: show a tray icon
  --no-taskbar              (28) SIT1: no taskbar button
  --no-title-bar            (29) SC1: no title bar
  --loop, --no-loop         (32) LM1 | LM0: loop the movie
  --force-runtime-update    (33) Yes: replace the installed runtime at start-up

Choices are case-insensitive and also take the readable words shown.
)";

// An option whose value selects one stored code for one settings line. The input is lower-cased
// and compared with each stored code lower-cased and with the aliases as written, so an alias
// matches only if it is lower case.
struct Choice {
  const char* option;
  size_t line;
  std::vector<std::pair<std::string, std::vector<std::string>>> values;  // stored value, aliases
};

// A flag that stores a fixed value on its line. Two flags can share a line with different values
// (stretch and keep-aspect, loop and no-loop), and CollectEdits refuses the pair when both are
// given.
struct Switch {
  const char* flag;
  size_t line;
  const char* value;
};

// A whole-number option accepted only from min to max, both ends included.
struct Number {
  const char* option;
  size_t line;
  int64_t min;
  int64_t max;
};

const std::vector<Choice>& Choices() {
  static const std::vector<Choice> table = {
      {"border",
       projector::kLineBorder,
       {{"BT1", {"single"}},
        {"BT2", {"sizeable"}},
        {"BT3", {"dialog"}},
        {"BT4", {"tool"}},
        {"BT5", {"sizeable-tool"}},
        {"BT6", {"none"}}}},
      {"size",
       projector::kLineSize,
       {{"MAX", {"maximised", "maximized"}}, {"MIN", {"hidden"}}, {"FLA", {"movie"}}, {"CUS", {"custom"}}}},
      {"position", projector::kLinePosition, {{"CEN", {"centre", "center"}}, {"CUS", {"custom"}}}},
      {"quality", projector::kLineQuality, {{"HI", {"high"}}, {"LO", {"low"}}}},
      {"left-click", projector::kLineLeftClick, {{"LC1", {"drag"}}, {"LC2", {"normal"}}, {"ALLOFF", {"off"}}}},
      {"right-click",
       projector::kLineRightClick,
       {{"RC1", {"drag"}}, {"RC2", {"player-menu"}}, {"RC3", {"movie-menu"}}}},
      {"close", projector::kLineClose, {{"ESC", {"escape"}}, {"NOKE", {"no-escape"}}, {"AF4", {"exit-only"}}}},
  };
  return table;
}

const std::vector<Switch>& Switches() {
  static const std::vector<Switch> table = {
      {"transparent-background", projector::kLineTransparentBackground, "TBG"},
      {"on-top", projector::kLineStayOnTop, "SOT1"},
      {"full-menu", projector::kLineFullMenu, "SM1"},
      {"translucent", projector::kLineTranslucent, "TR1"},
      {"fade-in", projector::kLineFadeIn, "FI1"},
      {"fade-out", projector::kLineFadeOut, "FO1"},
      {"stretch", projector::kLineStretch, "KAR1"},
      {"keep-aspect", projector::kLineStretch, "KAR0"},
      {"no-scale", projector::kLineNoScale, "SCA1"},
      {"tray-icon", projector::kLineTrayIcon, "SIT1"},
      {"no-taskbar", projector::kLineNoTaskbar, "SIT1"},
      {"no-title-bar", projector::kLineNoTitleBar, "SC1"},
      {"loop", projector::kLineLoop, "LM1"},
      {"no-loop", projector::kLineLoop, "LM0"},
      {"force-runtime-update", projector::kLineForceRuntimeUpdate, "Yes"},
  };
  return table;
}

const std::vector<Number>& Numbers() {
  // top and left accept any 32-bit signed value; the bounds are widened so that CollectNumber
  // compares them as int64_t.
  constexpr int64_t kMinInt = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMaxInt = std::numeric_limits<int32_t>::max();
  static const std::vector<Number> table = {
      {"height", projector::kLineHeight, 1, 100000},          {"width", projector::kLineWidth, 1, 100000},
      {"top", projector::kLineTop, kMinInt, kMaxInt},         {"left", projector::kLineLeft, kMinInt, kMaxInt},
      {"opacity", projector::kLineOpacity, 0, 255},           {"fade-in-step", projector::kLineFadeInStep, 1, 255},
      {"fade-out-step", projector::kLineFadeOutStep, 1, 255},
  };
  return table;
}

std::vector<std::string> ValueOptions() {
  // runtime-dir and engine-dir do not appear in the help; RewriteFolderFlags produces them from
  // --embed-runtime and --standalone.
  std::vector<std::string> names = {"output",  "stub", "settings",     "set-line", "resource",  "runtime-dir",
                                    "caption", "base", "panel-colour", "bgcolor",  "engine-dir"};
  for (const auto& c : Choices()) names.push_back(c.option);
  for (const auto& n : Numbers()) names.push_back(n.option);
  return names;
}

std::vector<std::string> FlagOptions() {
  std::vector<std::string> names = {"help", "quiet", "embed-runtime", "desktop-file", "standalone"};
  for (const auto& s : Switches()) names.push_back(s.flag);
  return names;
}

bool IsExistingFolder(const std::string& path) {
  std::error_code ec;
  // Returns false rather than throwing when the path is missing or cannot be examined.
  return fs::is_directory(path, ec);
}

// "--embed-runtime DIR" takes DIR only when it names a folder, so that a movie path that
// follows the option stays positional. "--embed-runtime=DIR" always takes DIR. The same goes
// for --standalone and its engine folder.
std::vector<std::string> RewriteFolderFlags(const std::vector<std::string>& args) {
  // Each flag is kept and followed by its folder option, so args_.Has on the flag still works and
  // the folder arrives as that option's value.
  const std::vector<std::pair<std::string, std::string>> flags = {{"--embed-runtime", "--runtime-dir"},
                                                                  {"--standalone", "--engine-dir"}};
  std::vector<std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool rewritten = false;
    for (const auto& [flag, folderOption] : flags) {
      // Starts-with test: "--embed-runtime=rt" becomes "--embed-runtime", "--runtime-dir", "rt",
      // whether or not rt exists.
      if (a.rfind(flag + "=", 0) == 0) {
        out.insert(out.end(), {flag, folderOption, a.substr(flag.size() + 1)});
      } else if (a == flag && i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-' &&
                 IsExistingFolder(args[i + 1])) {
        out.insert(out.end(), {flag, folderOption, args[++i]});
      } else {
        // Not this flag, so the next pair is tried.
        continue;
      }
      rewritten = true;
      break;
    }
    if (!rewritten) out.push_back(a);
  }
  return out;
}

// Holds the state of one pack run. CollectEdits fills edits_ and rawLines_ and BuildSettings reads
// them, so Run calls them in that order.
class Packer {
 public:
  // `sub` names the command in messages: pack, or play, which packs through this.
  Packer(std::string sub, const ParsedArgs& args) : sub_(std::move(sub)), args_(args), bar_(!args.Has("quiet")) {}
  int Run();

 private:
  // Usage and Failed clear the progress bar first so that the message does not land in the middle
  // of a bar line.
  int Usage(const std::string& message) {
    bar_.Clear();
    return Fail(sub_, message, kUsage);
  }
  int Failed(const std::string& message) {
    bar_.Clear();
    return Fail(sub_, message);
  }
  void Progress(const std::string& line) {
    bar_.Clear();
    if (!args_.Has("quiet")) std::cerr << line << "\n";
  }
  // Warnings print even under --quiet, which silences only Progress.
  void Warn(const std::string& line) {
    bar_.Clear();
    std::cerr << "lumenforge " << sub_ << ": warning: " << line << "\n";
  }
  // Shows a step of the work on the bar: "reading big.swf [#####-----] 50%".
  std::function<void(uint64_t, uint64_t)> Step(const std::string& what) {
    // The callback captures this, so it must not be called after the Packer is gone.
    return [this, what](uint64_t done, uint64_t total) { bar_.Show(what, done, total); };
  }

  bool CollectEdits(std::string& error);
  bool CollectChoice(const Choice& choice, std::string& error);
  bool CollectNumber(const Number& number, std::string& error);
  bool CollectColour(const char* option, size_t line, bool allowNo, std::string& error);
  bool CollectRawLines(std::string& error);
  void AddImpliedEdits();
  bool BuildSettings(std::string& record, std::string& error);
  bool LoadMovie(const std::string& path, std::string& movie, std::string& error);
  bool LoadStub(std::string& stub, std::string& error);
  bool LoadRuntime(std::string& bundle, std::string& error);
  bool Standalone() const { return args_.Has("standalone") || args_.Has("engine-dir"); }
  bool LoadEngine(std::string& resource, std::string& error);
  bool LoadExtraResources(std::vector<projector::NamedResource>& resources, std::string& error);
  bool OutputReplacesAnInput(const std::string& output, std::string& error) const;
  bool PlanDesktopFile(const std::string& output, const std::vector<projector::NamedResource>& resources,
                       Launcher& launcher, std::string& error);
  bool WriteDesktopFile(const Launcher& launcher, std::string& error);

  const std::string sub_;
  // This is a reference, so the caller's ParsedArgs must outlive the Packer, as it does in Pack.
  const ParsedArgs& args_;
  ProgressBar bar_;
  // Settings edits from the named options, keyed by record line; a later collector writing the
  // same line replaces the earlier value.
  std::map<size_t, std::string> edits_;
  // --set-line values, which BuildSettings applies after edits_ so that they win on a shared line.
  std::map<size_t, std::string> rawLines_;
};

bool Packer::CollectChoice(const Choice& choice, std::string& error) {
  auto given = args_.Value(choice.option);
  // An absent option leaves its line to the record.
  if (!given) return true;
  std::string wanted = platform::AsciiLowerCase(*given);
  for (const auto& [stored, aliases] : choice.values) {
    // Example: "--size Maximized" lowers to "maximized", which matches an alias of MAX, so the
    // size line becomes MAX.
    if (wanted == platform::AsciiLowerCase(stored) ||
        std::find(aliases.begin(), aliases.end(), wanted) != aliases.end()) {
      edits_[choice.line] = stored;
      return true;
    }
  }
  std::string known;
  // The error lists only the stored codes, e.g. "is none of HI, LO".
  for (const auto& v : choice.values) known += (known.empty() ? "" : ", ") + v.first;
  error = "--" + std::string(choice.option) + " \"" + *given + "\" is none of " + known;
  return false;
}

bool Packer::CollectNumber(const Number& number, std::string& error) {
  auto given = args_.Value(number.option);
  if (!given) return true;
  auto value = projector::ParseSettingsInteger(*given);
  // Example: "--opacity 300" may parse, but it lies outside 0 to 255 and fails.
  if (!value || *value < number.min || *value > number.max) {
    error = "--" + std::string(number.option) + " \"" + *given + "\" is not a whole number from " +
            std::to_string(number.min) + " to " + std::to_string(number.max);
    return false;
  }
  // The record gets the parsed number rewritten by to_string, not the text as typed.
  edits_[number.line] = std::to_string(*value);
  return true;
}

bool IsStrictColour(const std::string& text) {
  // The size test refuses short forms such as "#fff" before the colour is decoded.
  return text.size() == 7 && text[0] == '#' && projector::DecodeSettingsColour(text).has_value();
}

bool Packer::CollectColour(const char* option, size_t line, bool allowNo, std::string& error) {
  auto given = args_.Value(option);
  if (!given) return true;
  // "no" in any case is stored as "NO"; a colour is stored exactly as given.
  if (allowNo && platform::AsciiLowerCase(*given) == "no") {
    edits_[line] = "NO";
  } else if (IsStrictColour(*given)) {
    edits_[line] = *given;
  } else {
    error = "--" + std::string(option) + " \"" + *given + "\" is not a colour #RRGGBB" + (allowNo ? " or NO" : "");
    return false;
  }
  return true;
}

bool Packer::CollectRawLines(std::string& error) {
  for (const auto& entry : args_.Values("set-line")) {
    auto eq = entry.find('=');
    // Without '=' the whole entry is parsed as the index, but the test below still fails because
    // eq is npos.
    auto index = projector::ParseSettingsInteger(entry.substr(0, eq == std::string::npos ? entry.size() : eq));
    if (eq == std::string::npos || !index || *index < 0 || *index >= static_cast<int>(projector::kSettingsLineCount)) {
      error = "--set-line \"" + entry + "\" is not N=TEXT with N from 0 to " +
              std::to_string(projector::kSettingsLineCount - 1);
      return false;
    }
    std::string value = entry.substr(eq + 1);
    // Raw lines are checked here because the line-break check in CollectEdits covers only edits_.
    if (!projector::IsSettingsValue(value)) {
      error = "a settings value cannot hold a line break (line " + std::to_string(*index) + ")";
      return false;
    }
    rawLines_[static_cast<size_t>(*index)] = value;
  }
  return true;
}

bool Packer::CollectEdits(std::string& error) {
  // Switches go first so that a clash between two of them is caught: with "--loop --no-loop", LM0
  // finds LM1 already on the loop line and fails.
  for (const auto& s : Switches()) {
    if (!args_.Has(s.flag)) continue;
    auto it = edits_.find(s.line);
    if (it != edits_.end() && it->second != s.value) {
      error = "--" + std::string(s.flag) + " contradicts another option for line " + std::to_string(s.line);
      return false;
    }
    edits_[s.line] = s.value;
  }
  // Each collector stops at the first bad value with error set, and no later option is examined.
  for (const auto& c : Choices())
    if (!CollectChoice(c, error)) return false;
  for (const auto& n : Numbers())
    if (!CollectNumber(n, error)) return false;
  if (!CollectColour("panel-colour", projector::kLinePanelColour, true, error)) return false;
  if (!CollectColour("bgcolor", projector::kLineBackgroundColour, false, error)) return false;
  if (auto caption = args_.Value("caption")) edits_[projector::kLineCaption] = *caption;
  if (auto base = args_.Value("base")) edits_[projector::kLineBase] = *base;
  // Caption and base are free text, so every collected value is checked for a line break, which a
  // line of the record cannot hold.
  for (const auto& [line, value] : edits_) {
    if (!projector::IsSettingsValue(value)) {
      error = "a settings value cannot hold a line break (line " + std::to_string(line) + ")";
      return false;
    }
  }
  // Implied modes are added after all the named options so that they can see what --size and
  // --position stored.
  AddImpliedEdits();
  return CollectRawLines(error);
}

// A custom size or position given without its mode switches the mode on.
void Packer::AddImpliedEdits() {
  auto imply = [&](const char* a, const char* b, const char* mode, size_t line) {
    // When neither number is given, the mode line is left alone.
    if (!args_.Has(a) && !args_.Has(b)) return;
    // "--width 800" alone sets the size line to CUS, while "--size MAX --width 800" keeps MAX and
    // only warns. When the mode was given, CollectChoice has already stored it in edits_.
    if (!args_.Has(mode)) {
      edits_[line] = "CUS";
    } else if (edits_[line] != "CUS") {
      Warn(std::string("--") + a + " and --" + b + " take effect only with --" + mode + " CUS");
    }
  };
  imply("width", "height", "size", projector::kLineSize);
  imply("top", "left", "position", projector::kLinePosition);
}

bool Packer::BuildSettings(std::string& record, std::string& error) {
  // A --settings file replaces the default record as the starting lines, and record keeps the
  // file's bytes.
  std::vector<std::string> lines = projector::DefaultSettingsRecord();
  auto settingsFile = args_.Value("settings");
  if (settingsFile) {
    if (!ReadInputFile(*settingsFile, record, error)) return false;
    lines = projector::SplitSettingsRecord(record);
  }
  std::map<size_t, std::string> changes = edits_;
  // rawLines_ is merged last, so --set-line wins over a named option on the same line.
  for (const auto& [line, value] : rawLines_) changes[line] = value;
  if (!changes.empty()) {
    size_t highest = changes.rbegin()->first;
    if (highest >= lines.size()) {
      Warn("the settings record has " + std::to_string(lines.size()) + " lines; lines " + std::to_string(lines.size()) +
           " to " + std::to_string(highest) + " are taken from the record of a new project");
      for (size_t i = lines.size(); i <= highest; ++i) lines.push_back(projector::DefaultSettingsRecord()[i]);
    }
    for (const auto& [line, value] : changes) lines[line] = value;
  }
  // The checks run on the final lines, after every edit.
  for (const auto& warning : projector::CheckSettingsRecord(lines)) Warn("settings " + warning);
  // A --settings file with no changes is stored byte for byte as read; otherwise the record is
  // rendered from the lines.
  if (!settingsFile || !changes.empty()) {
    auto rendered = projector::RenderSettingsRecord(lines);
    if (!rendered) {
      error = "a settings value cannot hold a line break";
      return false;
    }
    record = *rendered;
  }
  Progress("settings: " + (settingsFile ? *settingsFile + ", " : std::string()) + std::to_string(lines.size()) +
           " lines" + (settingsFile && !changes.empty() ? ", changed by options" : ""));
  return true;
}

bool Packer::LoadMovie(const std::string& path, std::string& movie, std::string& error) {
  const std::string name = fs::path(path).filename().string();
  if (!ReadInputFile(path, movie, error, Step("reading " + name))) return false;
  // Fewer than 8 bytes cannot hold a movie header; NotAMovie says what the file seems to be
  // instead.
  if (movie.size() < 8 || !HasMovieSignature(movie)) {
    error = NotAMovie(path, movie);
    return false;
  }
  // A movie cut short or damaged is packed all the same (players play what they can read), but
  // its author hears of it now rather than from a projector that stops half way.
  const std::span bytes(reinterpret_cast<const uint8_t*>(movie.data()), movie.size());
  swf::SwfHeader header;
  // A movie whose header declares more than kMaxInflatedSize is packed without the scan; the shift
  // by 20 turns bytes into MiB for the message.
  if (swf::ReadSwfHeader(bytes, &header, nullptr) && header.fileLength > swf::kMaxInflatedSize) {
    Progress("not checked: the movie is larger than " + std::to_string(swf::kMaxInflatedSize >> 20) + " MiB");
    return true;
  }
  // A total of 0 shows the bar for a step of unknown length.
  bar_.Show("checking " + name, 0, 0);
  const swf::MovieScan scan = swf::ScanMovie(bytes);
  if (!scan.ok())
    Warn(path + ": " + scan.error + "; packed as it is, but it may not play in full (lumenforge check " + path +
         " says more)");
  return true;
}

bool Packer::LoadStub(std::string& stub, std::string& error) {
  // A standalone pack goes onto the launcher stub instead of the player; both are looked for
  // beside this program.
  const char* const defaultStub = Standalone() ? "lumenforge-launcher" : "lumenforge-player";
  std::string path = args_.Value("stub").value_or((platform::OwnExecutableFolder() / defaultStub).string());
  if (!ReadInputFile(path, stub, error)) {
    // The hint is added only when the default path was used, since a given --stub names its own
    // file.
    if (!args_.Has("stub")) error += " (the default player stub; give --stub FILE)";
    return false;
  }
  // The first four bytes must be the ELF magic. When they are not, KindOfFile names what the file
  // is, if it can.
  if (stub.compare(0, 4,
                   "\x7F"
                   "ELF") != 0) {
    const std::string kind = KindOfFile(stub);
    error = path + " " + (kind.empty() ? "is not" : kind + ", not") + " an ELF executable";
    return false;
  }
  // A negative size means a resource block that cannot be read, and a size below the file's length
  // means resources were already appended. Example: a 2,000,000-byte stub whose bare part is
  // 1,500,000 bytes is cut to 1,500,000 with a warning, so the new resources replace the old ones
  // instead of piling onto them.
  int64_t bare = projector::BareStubSize(stub);
  if (bare < 0) {
    error = path + " ends in a damaged resource block; give the bare player stub";
    return false;
  }
  if (static_cast<uint64_t>(bare) < stub.size()) {
    Warn(path + " already carries resources; packing onto its bare stub (" + std::to_string(bare) + " bytes)");
    stub.resize(static_cast<size_t>(bare));
  }
  Progress("stub: " + path + " (" + std::to_string(stub.size()) + " bytes)");
  return true;
}

// The engine the build assembles beside the binaries (build/engine/), or the installed one.
fs::path DefaultEngineFolder() {
  fs::path own = platform::OwnExecutableFolder();
  // A folder counts only when it holds the engine info file, and the one in the parent folder is
  // preferred over one beside the binary.
  for (const fs::path& candidate : {own / ".." / "engine", own / "engine"}) {
    if (fs::exists(candidate / projector::kEngineInfoFile)) return candidate.lexically_normal();
  }
  return {};
}

bool Packer::LoadEngine(std::string& resource, std::string& error) {
  // engine-dir comes from --standalone=DIR or from a folder given after --standalone. Without it
  // the default folder is searched, and an empty path means none was found.
  const fs::path dir = args_.Has("engine-dir") ? fs::path(*args_.Value("engine-dir")) : DefaultEngineFolder();
  if (dir.empty()) {
    error = "no engine found next to lumenforge (the build makes it in build/engine/); give --standalone=DIR";
    return false;
  }
  projector::EnginePackOptions options;
  // The compressed engine is kept under the user's cache home so that later packs can reuse it.
  options.cacheFolder = platform::CacheHome() + "/lumenforge";
  options.progress = Step("compressing the engine");
  bar_.Show("reading the engine " + dir.string(), 0, 0);
  projector::EnginePackStats stats;
  if (!projector::PackEngine(dir, options, resource, stats, error)) return false;
  Progress("engine: " + dir.string() + " (" + stats.id + ", " + std::to_string(stats.files) + " files, " +
           std::to_string(stats.bytes) + " bytes, stored in " + std::to_string(resource.size()) +
           (stats.cached ? "; all but the player from the cache" : "") + "; needs the C library " + stats.libc +
           " or newer)");
  return true;
}

fs::path DefaultRuntimeFolder() {
  fs::path own = platform::OwnExecutableFolder();
  for (const fs::path& candidate :
       {own / ".." / "runtime" / "ruffle", own / "runtime" / "ruffle", fs::path("node_modules/@ruffle-rs/ruffle")}) {
    if (IsExistingFolder(candidate.string())) return candidate.lexically_normal();
  }
  return {};
}

bool Packer::LoadRuntime(std::string& bundle, std::string& error) {
  fs::path dir = args_.Has("runtime-dir") ? fs::path(*args_.Value("runtime-dir")) : DefaultRuntimeFolder();
  if (dir.empty()) {
    error =
        "no player runtime found next to lumenforge or in ./node_modules/@ruffle-rs/ruffle; "
        "give --embed-runtime=DIR";
    return false;
  }
  projector::BundleStats stats;
  bar_.Show("storing the runtime " + dir.string(), 0, 0);
  if (!projector::BuildRuntimeBundle(dir, bundle, error, &stats)) return false;
  Progress("runtime: " + dir.string() + " (" + std::to_string(stats.files) + " files, " + std::to_string(stats.bytes) +
           " bytes, stored in " + std::to_string(stats.bundleBytes) + ")");
  return true;
}

bool Packer::LoadExtraResources(std::vector<projector::NamedResource>& resources, std::string& error) {
  for (const auto& entry : args_.Values("resource")) {
    auto eq = entry.find('=');
    // The split is at the first '=', so the file path may itself contain '='. An empty name or an
    // empty path is refused.
    if (eq == std::string::npos || eq == 0 || eq + 1 == entry.size()) {
      error = "--resource \"" + entry + "\" is not NAME=FILE";
      return false;
    }
    projector::NamedResource r{entry.substr(0, eq), ""};
    if (!projector::IsValidResourceName(r.name)) {
      error = "resource name \"" + r.name + "\" is not 1 to 255 printable ASCII characters";
      return false;
    }
    // The name is compared against every resource already listed, including the movie and settings
    // ones and any runtime or engine, so a --resource cannot reuse their names.
    for (const auto& earlier : resources) {
      if (projector::SameResourceName(earlier.name, r.name)) {
        error = "resource name " + r.name + " is already taken by " + earlier.name;
        return false;
      }
    }
    // Names are checked before the file is read, so a bad name fails without reading anything.
    if (!ReadInputFile(entry.substr(eq + 1), r.bytes, error)) return false;
    Progress("resource " + r.name + ": " + entry.substr(eq + 1) + " (" + std::to_string(r.bytes.size()) + " bytes)");
    resources.push_back(std::move(r));
  }
  return true;
}

// True when both paths name one existing file (through links, or as two spellings).
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// The inputs OUTPUT must not replace: the movie, the settings record, the extra resources. The
// stub may be OUTPUT: it is read whole and cut back to its bare stub before OUTPUT is written.
bool Packer::OutputReplacesAnInput(const std::string& output, std::string& error) const {
  // positional[0] exists because Run checks for exactly one MOVIE before the first call.
  std::vector<std::pair<std::string, std::string>> inputs = {{"the movie", args_.positional[0]}};
  if (auto settings = args_.Value("settings")) inputs.push_back({"the settings record", *settings});
  for (const auto& entry : args_.Values("resource")) {
    // Entries without '=' are left out here; LoadExtraResources refuses them later.
    if (auto eq = entry.find('='); eq != std::string::npos)
      inputs.push_back({"the resource file", entry.substr(eq + 1)});
  }
  for (const auto& [what, path] : inputs) {
    // Returns true with error set at the first clash; false leaves error untouched.
    if (SameFile(path, output)) {
      error = "the output " + output + " would replace " + what + " " + path + "; give another -o OUTPUT";
      return true;
    }
  }
  return false;
}

bool HoldsExactly(const std::string& path, const std::string& bytes) {
  // A missing or unreadable file never holds the bytes.
  const auto held = platform::ReadWholeFile(path);
  return held && *held == bytes;
}

// The launcher is worked out before the projector is written, so that a path it cannot name or
// an input it would replace stops the pack before anything is written.
bool Packer::PlanDesktopFile(const std::string& output, const std::vector<projector::NamedResource>& resources,
                             Launcher& launcher, std::string& error) {
  // resources[1] is the settings record as BuildSettings stored it, so the caption reflects every
  // edit. A record too short to reach the caption line gives an empty caption.
  const std::vector<std::string> record = projector::SplitSettingsRecord(resources[1].bytes);
  const std::string caption = record.size() > projector::kLineCaption ? record[projector::kLineCaption] : "";
  const std::string* icon = nullptr;
  // Duplicate names are refused, so at most one resource is ICON; icon stays null when there is
  // none.
  for (const auto& r : resources)
    if (projector::SameResourceName(r.name, "ICON")) icon = &r.bytes;
  if (!PlanLauncher(output, caption, icon, launcher, error)) return false;
  for (const std::string& warning : launcher.warnings) Warn(warning);
  // The icon may be the very file given as ICON (game.png beside game): then it stays as it is.
  return !(OutputReplacesAnInput(launcher.iconPath, error) && !HoldsExactly(launcher.iconPath, launcher.icon)) &&
         !OutputReplacesAnInput(launcher.entryPath, error);
}

bool Packer::WriteDesktopFile(const Launcher& launcher, std::string& error) {
  for (const auto& [path, bytes] :
       {std::pair(launcher.iconPath, launcher.icon), {launcher.entryPath, launcher.entry}}) {
    // A file that already holds the same bytes is not rewritten, which also leaves an ICON input
    // at the icon path untouched.
    if (HoldsExactly(path, bytes)) continue;
    platform::FileWrite how;
    how.executable = path == launcher.entryPath;  // file managers start only entries marked executable
    const platform::WriteOutcome written = platform::WriteFileSafely(path, bytes, how);
    if (!written.ok()) {
      error = written.error;
      return false;
    }
  }
  Progress("wrote " + launcher.entryPath + " (icon " + launcher.iconPath + ")");
  return true;
}

int Packer::Run() {
  if (args_.positional.size() != 1) return Usage("give exactly one MOVIE (see --help)");
  auto output = args_.Value("output");
  if (!output || output->empty()) return Usage("give the executable to write with -o OUTPUT");
  // The output is refused before any input is read.
  if (IsExistingFolder(*output)) return Failed(*output + " is a folder");
  std::error_code ec;
  // The error_code form reports a missing output as a status that does not exist rather than
  // throwing, so a new file passes.
  const fs::file_status outputStatus = fs::status(*output, ec);
  // The launcher is a file beside OUTPUT, so an existing device or pipe as OUTPUT cannot have one.
  if (args_.Has("desktop-file") && fs::exists(outputStatus) && !fs::is_regular_file(outputStatus))
    return Usage("--desktop-file needs OUTPUT to be a file, not a device or pipe");
  std::string error;
  // Clashes and option errors are found before the movie, stub or engine is read.
  if (OutputReplacesAnInput(*output, error)) return Failed(error);
  if (!CollectEdits(error)) return Usage(error);

  const std::string& moviePath = args_.positional[0];
  // The slots are fixed: the movie at 0 and the settings record at 1; PlanDesktopFile reads slot
  // 1.
  std::vector<projector::NamedResource> resources(2);
  resources[0].name = projector::kMovieResource;
  resources[1].name = projector::kSettingsResource;
  if (!LoadMovie(moviePath, resources[0].bytes, error)) return Failed(error);
  Progress("packing " + fs::path(moviePath).filename().string() + " (" + std::to_string(resources[0].bytes.size()) +
           " bytes) ...");
  std::string executable;
  if (!LoadStub(executable, error)) return Failed(error);
  if (!BuildSettings(resources[1].bytes, error)) return Failed(error);
  // A --runtime-dir given on its own also turns the runtime on; RewriteFolderFlags emits it
  // together with the flag anyway.
  if (args_.Has("embed-runtime") || args_.Has("runtime-dir")) {
    resources.push_back({std::string(projector::kRuntimeResource), ""});
    if (!LoadRuntime(resources.back().bytes, error)) return Failed(error);
  }
  if (Standalone()) {
    resources.push_back({std::string(projector::kEngineResource), ""});
    if (!LoadEngine(resources.back().bytes, error)) return Failed(error);
  }
  // Extra resources come after the fixed ones so that the duplicate check in LoadExtraResources
  // sees them all.
  if (!LoadExtraResources(resources, error)) return Failed(error);
  Launcher launcher;
  // The launcher is planned before anything is written, so a launcher problem leaves OUTPUT as it
  // was.
  if (args_.Has("desktop-file") && !PlanDesktopFile(*output, resources, launcher, error)) return Failed(error);

  // The resources are appended to the bare stub read earlier, so `executable` grows into the whole
  // projector.
  if (!projector::AppendResources(executable, resources, error)) return Failed(error);
  // Written beside OUTPUT under a unique name and renamed over it: a link stays a link (its
  // target is replaced), a device or pipe is written into, anything else is refused.
  platform::FileWrite how;
  how.executable = true;
  how.intoStreams = true;
  how.progress = Step("writing " + fs::path(*output).filename().string());
  const platform::WriteOutcome written = platform::WriteFileSafely(*output, executable, how);
  // The bar is cleared so that the result or error line starts on a fresh line.
  bar_.Clear();
  if (!written.ok()) return Failed(written.error);
  Progress("wrote " + *output + " (" + std::to_string(executable.size()) + " bytes)");
  // The launcher is written only after the projector itself has been written.
  if (args_.Has("desktop-file") && !WriteDesktopFile(launcher, error)) return Failed(error);
  return kOk;
}

}  // namespace

ParsedArgs ParsePackArgs(const std::vector<std::string>& args) {
  // The folder flags are rewritten before parsing so that their folders reach runtime-dir and
  // engine-dir; --panel-color is an alias for --panel-colour.
  return ParseArgs(RewriteFolderFlags(args), ValueOptions(), FlagOptions(),
                   {"o=output", "q=quiet", "h=help", "panel-color=panel-colour"});
}

// Shared by RunPack and the play command. An exception anywhere in the run ends as a failure
// reported under `sub`.
int Pack(const std::string& sub, const ParsedArgs& args) {
  try {
    return Packer(sub, args).Run();
  } catch (const std::exception& e) {
    return Fail(sub, e.what());
  }
}

int RunPack(const std::vector<std::string>& rawArgs) {
  ParsedArgs args = ParsePackArgs(rawArgs);
  // A parse error is reported before help is answered.
  if (!args.error.empty()) return Fail(kSub, args.error + " (see --help)", kUsage);
  if (AnswerHelpOrVersion(args, kHelp)) return kOk;
  return Pack(kSub, args);
}

}  // namespace lf::cli
