#pragma once
// What a movie asks of the player: the command words it sends, each with its family, whether
// it is built and whether it needs a display, and what a movie written for Windows takes for
// granted (drive paths, registry keys, programs, databases, controls, serial ports) with how
// it is met here.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "swf/command_scan.h"

namespace lf::projector {

// A literal argument string that does not fit its command: too few or too many arguments, or a
// literal that is not a number where the command reads a strict number.
struct ArgumentProblem {
  std::string arguments;  // the argument string as the movie sends it
  std::string problem;
  // False for what does no harm: arguments given to a command that takes none are ignored.
  bool error = true;
};

struct WordUse {
  std::string word;    // lower-case, after "lumenforge."
  std::string family;  // empty for a word the index does not list
  bool built = false;
  bool needsDisplay = false;
  std::string nearest;  // for an unknown word: the closest listed word
  std::string onLinux;  // for a word with no Linux meaning: what it does instead
  int uses = 0;
  std::vector<std::string> places;                // distinct, in the order of the movie
  std::vector<std::string> literalArguments;      // distinct
  int computedArguments = 0;                      // uses whose arguments are built at run time
  std::vector<ArgumentProblem> argumentProblems;  // of the literal arguments, in their order
  bool known() const { return !family.empty(); }
};

struct Finding {
  std::string kind;  // "drive path", "registry key", "program", "database", "ActiveX control", "serial port"
  std::string text;  // the string of the movie
  std::string here;  // how Lumenforge meets it
};

struct MovieCheck {
  std::vector<WordUse> words;  // families in index order, then unknown words; words sorted
  std::vector<Finding> findings;
  std::vector<std::string> computedNames;  // commands whose word is built at run time: the known start
  std::vector<std::string> otherCommands;  // fscommands outside "lumenforge.", with their counts
  bool actionScript3 = false;
  // A stage side larger than swf::kMaxAuthoredStageSide: the player holds its window to the screen.
  bool stageTooLarge = false;
  // Every command built and nothing left unknown.
  bool AllBuilt() const;
  // No literal call with arguments that do not fit its command.
  bool ArgumentsFit() const;
};

// The embedded control a class name or identifier makes (its class), or none when the player
// makes none for it.
using ControlLookup = std::function<std::optional<std::string>(const std::string& name)>;

// `isBuilt` says whether the player has a command for a (lower-case) word; `controlClass`, when
// given, checks the controls the movie inserts against the player's list.
MovieCheck CheckMovie(const swf::MovieScan& scan, const std::function<bool(std::string_view)>& isBuilt,
                      const ControlLookup& controlClass = {});

// What is wrong with a literal argument string for a listed word (any case), as the command
// reference gives its arguments; nothing for a word the reference does not list.
std::vector<ArgumentProblem> CheckLiteralArguments(std::string_view word, std::string_view arguments);

// The listed word closest to `word` (edit distance; ties to the first in the index).
std::string NearestWord(std::string_view word);

// Whether the commands of a family need a window or a display.
bool FamilyNeedsDisplay(std::string_view family);

// The Windows-era things a string of the movie takes for granted.
std::vector<Finding> FindWindowsAssumptions(std::string_view text);

}  // namespace lf::projector
