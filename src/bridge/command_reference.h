#pragma once
// The reference of every command word: what it does, its arguments in order, what it writes and
// how it fails, grouped by family as the command index groups them. `lumenforge commands` prints
// it, docs/commands.md is generated from it, and `lumenforge check` holds a movie's literal calls
// against it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lf::bridge {

// How the bridge reads an argument (docs/bridge.md): a value argument names a variable, or is an
// expression when it holds a double quote; a name argument is taken as written (an expression
// when it holds a quote); a few commands take the whole argument string, commas included.
enum class ArgumentKind { kValue, kName, kWholeString };

// How a value argument becomes a number, when it does: strict conversion fails on anything but a
// whole number, lenient conversion reads a number out of any text and never fails.
enum class NumberConversion { kNone, kStrict, kLenient };

struct ArgumentReference {
  ArgumentKind kind = ArgumentKind::kValue;
  NumberConversion conversion = NumberConversion::kNone;
  std::string_view what;
  // May be left out: the command works with fewer arguments (see CommandReference::Fewest).
  bool optional = false;
};

struct CommandReference {
  std::string_view word;  // as the command index spells it
  std::string_view does;
  std::vector<ArgumentReference> arguments;
  std::string_view writes;  // empty: writes nothing into the movie
  std::string_view errors;  // empty: fails only on its arguments, as every command does

  // How many arguments a call should give. A call with fewer repeats its last field for the
  // missing ones; the fields after the last one read are ignored.
  size_t Fewest() const;
  size_t Most() const;
  // The whole argument string is one argument: any number of commas is right.
  bool TakesWholeString() const;
};

struct FamilyReference {
  std::string_view family;                 // as the command index names it
  std::vector<CommandReference> commands;  // in the order of the index
};

// Every family in the order of the command index.
const std::vector<FamilyReference>& CommandReferenceTable();

// The entry of `word` (any case, with or without "lumenforge." in front); null when none.
const CommandReference* FindCommandReference(std::string_view word);
// The family of that name (any case), or else the one family whose name starts with `text`
// (any case); null when none or several do.
const FamilyReference* FindFamilyReference(std::string_view text);
// The family a listed word belongs to; empty when none.
std::string_view FamilyOfReference(std::string_view word);

// One argument as the reference writes it: "V path", "N result", "V width (strict)",
// "[V message]" for one that may be left out.
std::string ArgumentNotation(const ArgumentReference& argument);
// The arguments in order, numbered and joined with "; " ("1 V width (strict); 2 V height
// (strict)"); "none" when there are none.
std::string ArgumentsNotation(const CommandReference& command);

// Markdown: one family as a heading and a table of its words (or of `only` when given), and the
// whole of docs/commands.md.
std::string FamilyReferenceMarkdown(const FamilyReference& family, const CommandReference* only = nullptr);
std::string CommandReferenceDocument();

}  // namespace lf::bridge
