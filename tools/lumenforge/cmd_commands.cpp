// `lumenforge commands`: the command reference, as text for a person or as markdown.
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/command_reference.h"
#include "bridge/command_table.h"
#include "lumenforge/cli.h"
#include "projector/movie_check.h"

namespace lf::cli {

namespace {

// Prints the command reference held in the bridge tables: all of it, only the family list, or the
// words and families named as arguments, as wrapped text or as markdown. RunCommands reads the
// options and resolves every argument into a Selection before printing anything. It then hands
// each selection to Printer for text or to the bridge's markdown renderer. Printer only decides
// whether to add bold escapes, and Wrapped does all the line breaking at kWidth columns.
constexpr const char* kSub = "commands";

constexpr const char* kHelp = R"(usage: lumenforge commands [WORD|FAMILY...] [--families] [--markdown]

Prints the reference of the commands a movie can call with fscommand("lumenforge.<word>", ...):
each word's family, what it does, its arguments in order, what it writes into the movie and
how it fails.

  (nothing)     every family with its words
  WORD          one command word, in any case, with or without "lumenforge." in front
  FAMILY        one family, by its name or the start of it ("files", "ftp connections")
  --families    the families only, with how many words each has
  --markdown    markdown instead of text; docs/commands.md is `lumenforge commands --markdown`

Arguments: V is a value argument (a movie variable's name, or "quoted text"), N a name
argument (taken as written, most often the variable that gets a result); (strict) numbers
fail on anything but a whole number, (lenient) ones never fail; [...] may be left out.

Exit codes: 0 printed; 1 a WORD or FAMILY that is not known; 2 wrong usage.
)";

constexpr size_t kWidth = 100;
// Printed before the full text reference and after a text selection, never with --markdown.
constexpr const char* kLegend =
    "V: a value argument (a movie variable's name, or \"quoted text\"); N: a name argument, taken as "
    "written; (strict) and (lenient): how it becomes a number; [...]: may be left out.";

// `text` broken into lines of at most kWidth columns, each starting with `indent`.
std::string Wrapped(std::string_view text, size_t indent) {
  std::string out;
  std::string line(indent, ' ');
  std::istringstream words{std::string(text)};
  std::string word;
  bool empty = true;
  // Words are split on whitespace, so runs of spaces and line breaks collapse to one space. A word
  // starts a new line only when the line already holds a word and this one would pass kWidth: with
  // indent 6 and a line of 95 columns, a 5-letter word gives 95 + 1 + 5 = 101 > 100 and moves
  // down. A word longer than kWidth stays whole on a line of its own.
  while (words >> word) {
    if (!empty && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line.assign(indent, ' ');
      empty = true;
    }
    if (!empty) line += ' ';
    line += word;
    empty = false;
  }
  // Empty or all-blank text yields an empty string, not a blank line.
  if (!empty) out += line + "\n";
  return out;
}

class Printer {
 public:
  explicit Printer(bool colour) : colour_(colour) {}

  // With colour_ the text is wrapped in the ANSI bold and reset sequences; otherwise it comes back
  // unchanged.
  std::string Bold(std::string_view text) const {
    return colour_ ? "\033[1m" + std::string(text) + "\033[0m" : std::string(text);
  }

  // One word in full: what it does, each argument on a line of its own, writes, errors.
  void Word(const bridge::CommandReference& command, std::string_view family) const {
    std::cout << Bold("lumenforge." + std::string(command.word)) << "  (" << family << ")\n"
              << Wrapped(command.does, 2) << "  arguments:";
    if (command.arguments.empty()) std::cout << " none";
    std::cout << "\n";
    for (size_t i = 0; i < command.arguments.size(); ++i) {
      std::cout << "    " << i + 1 << "  " << bridge::ArgumentNotation(command.arguments[i]) << "\n";
    }
    // Empty writes and errors are printed here as fixed phrases, whereas Family leaves those lines
    // out.
    std::cout << Wrapped("writes: " + std::string(command.writes.empty() ? "nothing" : command.writes), 2)
              << Wrapped("errors: " + std::string(command.errors.empty() ? "none of its own" : command.errors), 2);
  }

  // A family: each word with its arguments on one line, then what it does.
  void Family(const bridge::FamilyReference& family) const {
    const size_t count = family.commands.size();
    // Picks singular or plural by count: 1 gives "(1 command)", 3 gives "(3 commands)".
    std::cout << Bold(std::string(family.family)) << " (" << count << (count == 1 ? " command)\n" : " commands)\n");
    for (const bridge::CommandReference& command : family.commands) {
      std::cout << "\n  " << Bold(std::string(command.word)) << "  " << bridge::ArgumentsNotation(command) << "\n"
                << Wrapped(command.does, 6);
      if (!command.writes.empty()) std::cout << Wrapped("writes: " + std::string(command.writes), 6);
      if (!command.errors.empty()) std::cout << Wrapped("errors: " + std::string(command.errors), 6);
    }
  }

 private:
  bool colour_;
};

void PrintFamilies() {
  size_t total = 0;
  // Each family line shows its word count, and the sum follows: families of 4 and 7 words end with
  // "11 commands in all".
  for (const bridge::FamilyReference& family : bridge::CommandReferenceTable()) {
    std::cout << family.family << " (" << family.commands.size() << ")\n";
    total += family.commands.size();
  }
  std::cout << total << " commands in all\n";
}

// What the arguments name: a word (with its family) or a family.
struct Selection {
  const bridge::FamilyReference* family = nullptr;
  const bridge::CommandReference* command = nullptr;  // null: the whole family
};

// The families whose names start with `text` (any case), joined with ", ".
std::string FamiliesStartingWith(const std::string& text) {
  std::string names;
  // Reached only after FindFamilyReference has not matched the argument. Every family whose
  // lower-cased name begins with the lower-cased text is listed.
  const std::string lower = bridge::AsciiLowerCase(text);
  for (const bridge::FamilyReference& family : bridge::CommandReferenceTable()) {
    if (bridge::AsciiLowerCase(family.family).compare(0, lower.size(), lower) != 0) continue;
    names += (names.empty() ? "" : ", ") + std::string(family.family);
  }
  return names;
}

}  // namespace

int RunCommands(const std::vector<std::string>& rawArgs) {
  ParsedArgs args = ParseArgs(rawArgs, {}, {"help", "families", "markdown"}, {"h=help"});
  if (!args.error.empty()) return Fail(kSub, args.error + " (see --help)", kUsage);
  if (AnswerHelpOrVersion(args, kHelp)) return kOk;
  // --families is checked before --markdown, so with both it still prints the plain list.
  if (args.Has("families")) {
    if (!args.positional.empty()) return Fail(kSub, "--families takes no WORD or FAMILY (see --help)", kUsage);
    PrintFamilies();
    return kOk;
  }
  const bool markdown = args.Has("markdown");
  if (args.positional.empty()) {
    if (markdown) {
      std::cout << bridge::CommandReferenceDocument();
      return kOk;
    }
    const Printer printer(ColourFor(STDOUT_FILENO));
    std::cout << Wrapped(kLegend, 0);
    for (const bridge::FamilyReference& family : bridge::CommandReferenceTable()) {
      std::cout << "\n";
      printer.Family(family);
    }
    return kOk;
  }
  std::vector<Selection> selections;
  // Every argument is resolved before any output, so one unknown argument fails the run with
  // nothing printed. A word is tried before a family.
  for (const std::string& text : args.positional) {
    if (const bridge::CommandReference* command = bridge::FindCommandReference(text)) {
      selections.push_back({bridge::FindFamilyReference(bridge::FamilyOfReference(command->word)), command});
    } else if (const bridge::FamilyReference* family = bridge::FindFamilyReference(text)) {
      selections.push_back({family, nullptr});
    } else if (const std::string several = FamiliesStartingWith(text); !several.empty()) {
      return Fail(kSub, "'" + text + "' starts several families: " + several);
    } else {
      return Fail(kSub, "no command word or family '" + text + "'; the nearest word is " +
                            projector::NearestWord(text) + " (the families: lumenforge commands --families)");
    }
  }
  const Printer printer(ColourFor(STDOUT_FILENO));
  for (size_t i = 0; i < selections.size(); ++i) {
    const Selection& s = selections[i];
    // A blank line separates selections and does not come before the first.
    if (i) std::cout << "\n";
    if (markdown) {
      // A null command makes the markdown cover the whole family.
      std::cout << bridge::FamilyReferenceMarkdown(*s.family, s.command);
    } else if (s.command) {
      printer.Word(*s.command, s.family->family);
    } else {
      printer.Family(*s.family);
    }
  }
  if (!markdown) std::cout << "\n" << Wrapped(kLegend, 0);
  return kOk;
}

}  // namespace lf::cli
