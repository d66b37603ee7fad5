/*
 * Checks a scanned movie against the player's command index and reports what a movie written for
 * Windows takes for granted. CheckMovie first groups every complete call whose command starts with
 * "lumenforge." by its lower-case word. It sets aside other complete commands with their counts,
 * and names built at run time. Each word is then given its family, its built and display flags,
 * any Linux meaning and its argument problems, or else the nearest listed word. Words are sorted
 * by family order. Last, the string detectors and the activexinsert class check feed one list that
 * drops duplicates. FamilyOfWord and NoLinuxMeaning are built once and shared.
 */
#include "projector/movie_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "bridge/arguments.h"
#include "bridge/command_index.h"
#include "bridge/command_reference.h"
#include "bridge/command_table.h"

namespace lf::projector {
namespace {

// Matched by StartsWithNoCase, which lowers only the movie's text, so this prefix must stay
// lower-case.
constexpr std::string_view kPrefix = "lumenforge.";

// Families whose commands need a window or a display: they report "needs a display" when the
// player runs without one.
constexpr std::array<std::string_view, 8> kDisplayFamilies = {
    bridge::kInputAndMenusFamily,  // menus, tray menu and input filter of the window
    bridge::kWindowAppearanceFamily,
    bridge::kMovieDisplayFamily,  // the display, the movie's picture, drag and drop
    bridge::kDialogsFamily,
    "Media players",
    "Web browser",
    "ActiveX hosting",  // embedded controls
    "Window lifecycle",
};

// Words whose Windows meaning has no Linux counterpart, and what they do here instead.
const std::map<std::string_view, std::string_view>& NoLinuxMeaning() {
  // Keyed by lower-case word, because CheckMovie looks words up after Lower.
  static const std::map<std::string_view, std::string_view> kTable = {
      {"shortpathname", "there are no 8.3 names: gives the path it is given"},
      {"longpathname", "gives the canonical native path (realpath)"},
      {"getfileattribs", "read-only is the write permission bits; archive, hidden, system an extended attribute"},
      {"setfileattribs", "read-only is the write permission bits; archive, hidden, system an extended attribute"},
      {"makeshortcut", "writes a freedesktop .desktop entry instead of a .lnk shortcut"},
      {"hidetaskbar", "unmaps the desktop's dock windows (panels) and maps them again"},
      {"settransparency", "a translucent window background, see-through only under a compositor"},
      {"settransparentcolor", "a translucent window background, see-through only under a compositor"},
      {"hdserial", "the file-system id of the drive C: folder"},
      {"getstartup", "$XDG_CONFIG_HOME/autostart"},
      {"getfavorites", "$XDG_DATA_HOME/lumenforge/Favorites"},
      {"getassociation", "the default program of the freedesktop MIME database"},
      {"runvbscript", "an interpreter for the subset of VBScript that movie scripts use"},
      {"setwavevolume", "the ALSA mixer; without a device with a volume control it does nothing"},
      {"setwavevolume_adv", "the ALSA mixer; without a device with a volume control it does nothing"},
      {"setwavebalance", "the ALSA mixer; without a device with a volume control it does nothing"},
      {"compactdb", "SQLite VACUUM INTO"},
      {"getosversion", "always \"other\": no Windows version is running"},
      {"opencdtray", "the eject ioctl on the CD device the drive table maps for the drive letter"},
      {"closecdtray", "the close-tray ioctl on the CD device the drive table maps for the drive letter"},
      {"sendmail_clientside", "opens the desktop's mail composer (xdg-email)"},
  };
  return kTable;
}

// Lowers ASCII letters only and leaves every other byte unchanged, so the result has the same
// length as the input. NamesWithExtension and the other detectors rely on that, because they index
// `text` with positions found in `lower`.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Only the text's first bytes are lowered, so "LumenForge.Exec" matches "lumenforge." but a prefix
// that is not lower-case never matches.
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
  return text.size() >= lowerPrefix.size() && Lower(text.substr(0, lowerPrefix.size())) == lowerPrefix;
}

// Levenshtein distance kept in one row: before the inner loop, row[j] is the distance between a's
// first i-1 characters and b's first j, and `diagonal` carries the old row[j-1]. For example,
// "exce" against "exec" gives 2 (two substitutions), since a swap of neighbours is not counted as
// one step.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Family of every listed word, by lower-case word.
const std::unordered_map<std::string, std::string_view>& FamilyOfWord() {
  // Built on the first call and kept for the program's life; if a word is listed in two families,
  // emplace keeps the first.
  static const auto kMap = [] {
    std::unordered_map<std::string, std::string_view> map;
    for (const auto& family : bridge::CommandIndex()) {
      for (std::string_view w : family.words) map.emplace(Lower(w), family.name);
    }
    return map;
  }();
  return kMap;
}

// Returns the family's position in the index; an unknown family, including the empty one of
// unlisted words, ranks as index.size(), after every listed family.
size_t FamilyRank(std::string_view family) {
  const auto& index = bridge::CommandIndex();
  for (size_t i = 0; i < index.size(); ++i) {
    if (index[i].name == family) return i;
  }
  return index.size();
}

// Keeps each value once in `list`, in the order first given; `seen` holds what `list` has.
void AddDistinct(std::vector<std::string>& list, std::unordered_set<std::string>& seen, const std::string& value) {
  // insert reports false for a value already held, so a duplicate leaves `list` unchanged.
  if (seen.insert(value).second) list.push_back(value);
}

// The sets behind a word's distinct lists.
struct SeenOfWord {
  std::unordered_set<std::string> places;
  std::unordered_set<std::string> arguments;
};

bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool IsNameChar(char c) { return IsAlnum(c) || c == '_' || c == '-' || c == '.' || c == '~'; }

// The file or program name that ends at `end` (exclusive): name characters back to a blank or separator.
std::string_view NameEndingAt(std::string_view text, size_t end) {
  size_t start = end;
  while (start > 0 && IsNameChar(text[start - 1])) --start;
  return text.substr(start, end - start);
}

// Describes where the player finds a drive letter; only C: and Z: have a default folder.
std::string DriveFolder(char letter) {
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  std::string drive = std::string(1, upper) + ":";
  if (upper == 'C') return drive + " is $XDG_DATA_HOME/lumenforge/drive_c (or $LUMENFORGE_DRIVE_C)";
  if (upper == 'Z') return drive + " is / (or $LUMENFORGE_DRIVE_Z)";
  return drive + " is $LUMENFORGE_DRIVE_" + std::string(1, upper) + " when set, else it does not exist";
}

void FindDrivePaths(std::string_view text, std::string_view, std::vector<Finding>& out) {
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != ':' || !IsAlpha(text[i - 1]) || (i >= 2 && IsAlnum(text[i - 2]))) continue;
    if (text[i + 1] != '\\' && !(text[i + 1] == '/' && (i + 2 >= text.size() || text[i + 2] != '/'))) continue;
    out.push_back({"drive path", std::string(text), "through the drive table: drive " + DriveFolder(text[i - 1])});
    return;
  }
}

// Only the first occurrence of each root is tested. One preceded by a letter or digit, as in
// "xhklm\", is skipped, and the next root is tried. A string gives at most one registry finding.
void FindRegistryKeys(std::string_view text, std::string_view lower, std::vector<Finding>& out) {
  for (std::string_view root : {"hkey_", "hklm\\", "hkcu\\", "hkcr\\", "hku\\"}) {
    size_t at = lower.find(root);
    if (at == std::string::npos || (at > 0 && IsAlnum(lower[at - 1]))) continue;
    out.push_back(
        {"registry key", std::string(text),
         "emulated: a per-user store ($XDG_CONFIG_HOME/lumenforge/registry.sqlite); shell folders, "
         "ProgramFilesDir and file associations are answered read-only from the system; `lumenforge registry` "
         "lists and edits it"});
    return;
  }
}

// Names ending in `.ext` followed by the end, a blank or a separator.
std::vector<std::string_view> NamesWithExtension(std::string_view text, std::string_view lower,
                                                 std::string_view lowerExt) {
  std::vector<std::string_view> names;
  for (size_t at = lower.find(lowerExt); at != std::string::npos; at = lower.find(lowerExt, at + 1)) {
    size_t end = at + lowerExt.size();
    if (end < text.size() && IsNameChar(text[end])) continue;
    std::string_view name = NameEndingAt(text, end);
    if (name.size() > lowerExt.size()) names.push_back(name);
  }
  return names;
}

// Each name found gives its own finding; FindingList later drops repeats.
void FindPrograms(std::string_view text, std::string_view lower, std::vector<Finding>& out) {
  for (std::string_view ext : {".exe", ".bat", ".cmd"}) {
    for (std::string_view name : NamesWithExtension(text, lower, ext)) {
      out.push_back({"program", std::string(name),
                     "no such program here: exec opens its argument with xdg-open (a document with its default "
                     "program), exec_adv starts the Linux program it names"});
    }
  }
}

void FindDatabases(std::string_view text, std::string_view lower, std::vector<Finding>& out) {
  for (std::string_view name : NamesWithExtension(text, lower, ".mdb")) {
    out.push_back({"database", std::string(name),
                   "read-only through the mdbtools ODBC driver; a SQLite file works in its place and can be written"});
  }
}

// True for an empty view; FindActiveX only passes fixed, non-empty lengths.
bool IsHex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Matches a braced identifier of 38 characters in the 8-4-4-4-12 hex pattern. substr clips at the
// string's end, so a '{' too near the end fails the size test.
void FindActiveX(std::string_view text, std::string_view lower, std::vector<Finding>& out) {
  constexpr std::string_view kHere =
      "no ActiveX here: the ActiveX commands host Qt widgets created by class name, reached through their "
      "properties and methods";
  for (size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
    std::string_view id = text.substr(at, 38);
    if (id.size() == 38 && id[37] == '}' && id[9] == '-' && id[14] == '-' && id[19] == '-' && id[24] == '-' &&
        IsHex(id.substr(1, 8)) && IsHex(id.substr(10, 4)) && IsHex(id.substr(15, 4)) && IsHex(id.substr(20, 4)) &&
        IsHex(id.substr(25, 12))) {
      out.push_back({"ActiveX control", std::string(id), std::string(kHere)});
    }
  }
  for (std::string_view name : NamesWithExtension(text, lower, ".ocx")) {
    out.push_back({"ActiveX control", std::string(name), std::string(kHere)});
  }
}

// "com" must not follow a name character or '/', so "telecom1" and "/dev/com1" are skipped. At
// most three digits are read, keeping stoi in range. A following name character rejects "com1.txt"
// and "com1234". Only 1 to 256 is reported, e.g. "COM3" maps to /dev/ttyS2.
void FindSerialPorts(std::string_view, std::string_view lower, std::vector<Finding>& out) {
  for (size_t at = lower.find("com"); at != std::string::npos; at = lower.find("com", at + 1)) {
    if (at > 0 && (IsNameChar(lower[at - 1]) || lower[at - 1] == '/')) continue;
    size_t end = at + 3;
    while (end < lower.size() && end - at < 6 && std::isdigit(static_cast<unsigned char>(lower[end]))) ++end;
    if (end == at + 3 || (end < lower.size() && IsNameChar(lower[end]))) continue;
    int n = std::stoi(std::string(lower.substr(at + 3, end - at - 3)));
    if (n < 1 || n > 256) continue;
    std::string port = "COM" + std::to_string(n);
    out.push_back({"serial port", port,
                   port + " is /dev/ttyS" + std::to_string(n - 1) + " unless $LUMENFORGE_COM" + std::to_string(n) +
                       " names another device"});
  }
}

// activexinsert's fifth argument names the control: a class name or an identifier such as
// Shell.Explorer.2. Only literal names can be checked.
void FindControlClasses(const WordUse& use, const ControlLookup& controlClass, std::vector<Finding>& out) {
  // Only these two words insert controls.
  if (use.word != "activexinsert" && use.word != "activexinsert_per") return;
  for (const std::string& args : use.literalArguments) {
    // Fields are numbered from 1, as in CheckLiteralArguments, so Peek(5) is the fifth argument.
    const bridge::FieldSplitter fields(args, ',');
    if (fields.Count() < 5) continue;
    const std::string_view field = fields.Peek(5);
    // Needs a quoted literal with at least one character inside the quotes; a bare variable name
    // is skipped.
    if (field.size() < 3 || field.front() != '"' || field.back() != '"') continue;
    const std::string name(field.substr(1, field.size() - 2));
    if (name.find('"') != std::string::npos) continue;  // an expression, not one literal
    std::string here = "no ActiveX here: the ActiveX commands host Qt widgets created by class name";
    // Without a lookup only the general note is given; with one, the class the player makes or the
    // error activexinsert gives.
    if (controlClass) {
      const std::optional<std::string> made = controlClass(name);
      here = made ? "made as " + *made
                  : "not on the list of embedded controls: activexinsert answers \"Invalid class string\"";
    }
    out.push_back({"ActiveX control", name, here});
  }
}

// Each kind and text once.
class FindingList {
 public:
  // Keeps a reference to `out`, which must outlive the list; the key joins kind and text with a
  // newline so equal texts of different kinds both stay.
  explicit FindingList(std::vector<Finding>& out) : out_(out) {}
  void Add(std::vector<Finding> found) {
    for (auto& f : found) {
      if (seen_.insert(f.kind + '\n' + f.text).second) out_.push_back(std::move(f));
    }
  }

 private:
  std::vector<Finding>& out_;
  std::unordered_set<std::string> seen_;
};

// "5 arguments (x, y, width, height, class name)", "1 to 2 arguments (...)", "1 argument (...)".
std::string ExpectedArguments(const bridge::CommandReference& command) {
  const size_t fewest = command.Fewest();
  const size_t most = command.Most();
  std::string text = fewest == most ? std::to_string(most) : std::to_string(fewest) + " to " + std::to_string(most);
  text += most == 1 ? " argument (" : " arguments (";
  for (size_t i = 0; i < command.arguments.size(); ++i) {
    if (i) text += ", ";
    text += command.arguments[i].what;
  }
  return text + ")";
}

}  // namespace

// A word the reference does not list, or one that takes the whole string as one argument, gives no
// problems.
std::vector<ArgumentProblem> CheckLiteralArguments(std::string_view word, std::string_view arguments) {
  std::vector<ArgumentProblem> problems;
  const bridge::CommandReference* command = bridge::FindCommandReference(word);
  if (!command || command->TakesWholeString()) return problems;
  const bridge::FieldSplitter fields(arguments, ',');
  // An empty string counts as no arguments rather than one empty field.
  const size_t given = arguments.empty() ? 0 : static_cast<size_t>(fields.Count());
  const auto add = [&](std::string problem, bool error) {
    problems.push_back({std::string(arguments), std::move(problem), error});
  };
  // The three count checks exclude each other; only extra arguments to a command that takes none
  // count as harmless.
  if (command->Most() == 0 && given > 0) {
    add("takes no arguments; what is given is ignored", false);
  } else if (given < command->Fewest()) {
    add(ExpectedArguments(*command) + " expected, " + std::to_string(given) +
            " given: the missing ones repeat the last field",
        true);
  } else if (given > command->Most()) {
    add(ExpectedArguments(*command) + " expected, " + std::to_string(given) +
            " given: the rest is ignored (a comma always separates arguments)",
        true);
  }
  // Checks arguments up to the smaller of given and Most(). Only strict numeric values are
  // checked, and only when the field is a literal. For example, "10,abc" for two strict numbers
  // reports argument 2.
  for (size_t n = 1; n <= given && n <= command->Most(); ++n) {
    const bridge::ArgumentReference& argument = command->arguments[n - 1];
    if (argument.kind != bridge::ArgumentKind::kValue || argument.conversion != bridge::NumberConversion::kStrict)
      continue;
    const std::optional<std::string> value = bridge::LiteralValue(fields.Peek(static_cast<int>(n)));
    if (!value) continue;
    try {
      bridge::StrictToInt(*value);
    } catch (const bridge::ConversionError&) {
      add("argument " + std::to_string(n) + " (" + std::string(argument.what) + ") must be a whole number, and \"" +
              *value + "\" is not one",
          true);
    }
  }
  return problems;
}

// Exact, case-sensitive comparison with the family names of kDisplayFamilies.
bool FamilyNeedsDisplay(std::string_view family) {
  return std::find(kDisplayFamilies.begin(), kDisplayFamilies.end(), family) != kDisplayFamilies.end();
}

// Compares lower-case forms; strict < keeps the first word in index order on a tie, and an empty
// index gives an empty string.
std::string NearestWord(std::string_view word) {
  std::string lower = Lower(word);
  std::string best;
  size_t bestDistance = static_cast<size_t>(-1);
  for (const auto& family : bridge::CommandIndex()) {
    for (std::string_view w : family.words) {
      size_t d = EditDistance(lower, Lower(w));
      if (d < bestDistance) {
        bestDistance = d;
        best = Lower(w);
      }
    }
  }
  return best;
}

// Every detector runs on the same string and appends to one list; drive paths and registry keys
// add at most one finding each.
std::vector<Finding> FindWindowsAssumptions(std::string_view text) {
  std::vector<Finding> found;
  const std::string lower = Lower(text);
  for (auto find : {FindDrivePaths, FindRegistryKeys, FindPrograms, FindDatabases, FindActiveX, FindSerialPorts}) {
    find(text, lower, found);
  }
  return found;
}

// Only problems marked as errors count; harmless ones, such as ignored extra arguments, do not.
bool MovieCheck::ArgumentsFit() const {
  for (const WordUse& use : words) {
    for (const ArgumentProblem& problem : use.argumentProblems) {
      if (problem.error) return false;
    }
  }
  return true;
}

// ActionScript 3 or any name built at run time cannot be checked, so the movie is not all built.
// Unknown words keep built false, so they fail too.
bool MovieCheck::AllBuilt() const {
  if (actionScript3 || !computedNames.empty()) return false;
  return std::all_of(words.begin(), words.end(), [](const WordUse& w) { return w.built; });
}

MovieCheck CheckMovie(const swf::MovieScan& scan, const std::function<bool(std::string_view)>& isBuilt,
                      const ControlLookup& controlClass) {
  MovieCheck check;
  check.actionScript3 = scan.actionScript3;
  // True when either stage side exceeds the limit.
  check.stageTooLarge =
      scan.header.width > swf::kMaxAuthoredStageSide || scan.header.height > swf::kMaxAuthoredStageSide;
  // Ordered maps give words and other commands in alphabetical order, which the stable sort keeps
  // within each family.
  std::map<std::string, WordUse> words;
  std::map<std::string, int> others;
  std::unordered_map<std::string, SeenOfWord> seen;
  std::unordered_set<std::string> seenNames;
  for (const swf::CommandCall& call : scan.calls) {
    const std::string& command = call.command.text;
    // Commands outside the prefix are counted under their exact text, case kept. Incomplete ones,
    // like incomplete prefixed ones, go to computedNames once each.
    if (!StartsWithNoCase(command, kPrefix)) {
      if (call.command.complete) {
        ++others[command];
      } else {
        AddDistinct(check.computedNames, seenNames, command);
      }
      continue;
    }
    if (!call.command.complete) {
      AddDistinct(check.computedNames, seenNames, command);
      continue;
    }
    // Lowering merges "LumenForge.Exec" and "lumenforge.exec" into one WordUse.
    std::string word = Lower(std::string_view(command).substr(kPrefix.size()));
    WordUse& use = words[word];
    use.word = word;
    ++use.uses;
    SeenOfWord& seenOfWord = seen[word];
    AddDistinct(use.places, seenOfWord.places, swf::DescribePlace(call));
    // Arguments built at run time are only counted; they cannot be checked.
    if (call.arguments.complete) {
      AddDistinct(use.literalArguments, seenOfWord.arguments, call.arguments.text);
    } else {
      ++use.computedArguments;
    }
  }
  // Unlisted words keep an empty family and built false, and get only a nearest listed word.
  for (auto& [word, use] : words) {
    auto family = FamilyOfWord().find(word);
    if (family != FamilyOfWord().end()) {
      use.family = std::string(family->second);
      use.built = isBuilt(word);
      use.needsDisplay = FamilyNeedsDisplay(use.family);
      auto meaning = NoLinuxMeaning().find(word);
      if (meaning != NoLinuxMeaning().end()) use.onLinux = std::string(meaning->second);
      for (const std::string& arguments : use.literalArguments) {
        for (ArgumentProblem& problem : CheckLiteralArguments(word, arguments))
          use.argumentProblems.push_back(std::move(problem));
      }
    } else {
      use.nearest = NearestWord(word);
    }
    check.words.push_back(std::move(use));
  }
  // Stable, so words keep their alphabetical order within a family; unknown words rank last.
  std::stable_sort(check.words.begin(), check.words.end(), [](const WordUse& a, const WordUse& b) {
    return FamilyRank(a.family) < FamilyRank(b.family);  // unknown words (no family) last
  });
  // Each entry reads like "quit (2)", in command order.
  for (const auto& [command, count] : others)
    check.otherCommands.push_back(command + " (" + std::to_string(count) + ")");
  // One FindingList for all strings and control checks, so a text found in several strings is
  // reported once per kind.
  FindingList findings(check.findings);
  for (const std::string& s : scan.strings) findings.Add(FindWindowsAssumptions(s));
  for (const WordUse& use : check.words) {
    std::vector<Finding> found;
    FindControlClasses(use, controlClass, found);
    findings.Add(std::move(found));
  }
  return check;
}

}  // namespace lf::projector
