/*
 * Cuts a command's argument string into fields and resolves them against the movie's variables.
 * FieldSplitter records the separator offsets once, so each field is a slice of the original text.
 * ArgumentReader splits at commas and, for each field, either reads a variable through
 * PlayerControl or evaluates an "&" expression of quoted literals and variable names. LiteralValue
 * and VariablesNamedIn walk the same parts without reading any variable, so a caller can fold
 * constants or fetch every named variable before a command runs. Field and GetField record the
 * requested field number in a file-level counter; Peek leaves it alone.
 */
#include "bridge/arguments.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "services/player_control.h"

namespace lf::bridge {

namespace {

// Starts at kNoArgumentTaken, so a read before any field has been asked for returns that value.
int g_argumentCounter = kNoArgumentTaken;

// Covers bytes 0 to 0x20 (controls and space) and DEL; bytes above 0x7F, such as UTF-8 sequences,
// are kept.
bool IsSpaceOrControl(char c) {
  auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F;
}

std::string_view TrimSpaceAndControl(std::string_view s) {
  while (!s.empty() && IsSpaceOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpaceOrControl(s.back())) s.remove_suffix(1);
  return s;
}

// A lone double quote also counts as literal, since its first and last character are the same
// quote; Unquoted then gives it an empty text.
bool IsLiteral(std::string_view part) { return !part.empty() && part.front() == '"' && part.back() == '"'; }

// Drops the first and last character whatever they are, so "abc" gives "b"; fields shorter than
// two characters give empty.
std::string_view Unquoted(std::string_view part) {
  return part.size() >= 2 ? part.substr(1, part.size() - 2) : std::string_view{};
}

// The size check runs first so the substr never reads past the end; callers pass an at that lies
// inside s.
bool StartsWithAmpWord(std::string_view s, size_t at) {
  static constexpr std::string_view kWord = "@amp@";
  return s.size() - at >= kWord.size() && platform::AsciiEqualNoCase(s.substr(at, kWord.size()), kWord);
}

// Every "@amp@", in any case, becomes "&"; one pass from the left.
std::string ReplaceAmpWords(const std::string& s) {
  if (s.find('@') == std::string::npos) return s;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '@' && StartsWithAmpWord(s, i)) {
      out += '&';
      // Skips all five characters of the match, so the "&" produced is never rescanned: "@@amp@"
      // gives "@&".
      i += 5;
    } else {
      out += s[i++];
    }
  }
  return out;
}

}  // namespace

int ArgumentCounter() { return g_argumentCounter; }
void SetArgumentCounter(int value) { g_argumentCounter = value; }

std::string_view GetField(std::string_view text, char separator, int n) {
  g_argumentCounter = n;
  size_t start = 0;
  // The loop stops at the last separator, so an n past the field count yields the last field:
  // GetField("a,b", ',', 5) gives "b". An n of 0 or less gives field 1.
  for (int i = 1; i < n; ++i) {
    size_t next = text.find(separator, start);
    if (next == std::string_view::npos) break;
    start = next + 1;
  }
  size_t end = text.find(separator, start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Each separator is found with memchr; k separators give k+1 fields, so an empty text has one
// empty field.
FieldSplitter::FieldSplitter(std::string_view text, char separator) : text_(text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  for (const char* p = begin; p < end;) {
    const void* hit = std::memchr(p, separator, static_cast<size_t>(end - p));
    if (!hit) break;
    const char* at = static_cast<const char*>(hit);
    separators_.push_back(static_cast<size_t>(at - begin));
    p = at + 1;
  }
}

std::string_view FieldSplitter::Field(int n) const {
  g_argumentCounter = n;
  return Peek(n);
}

std::string_view FieldSplitter::Peek(int n) const {
  // n is held to 1..Count(), matching GetField: 0 or a negative number gives the first field, and
  // too large a number gives the last.
  if (n > Count()) n = Count();
  if (n < 1) n = 1;
  // For "a,,b", with separators at 1 and 2, field 2 runs from 2 to 2 and is empty.
  size_t start = n == 1 ? 0 : separators_[static_cast<size_t>(n) - 2] + 1;
  size_t end = n == Count() ? text_.size() : separators_[static_cast<size_t>(n) - 1];
  return text_.substr(start, end - start);
}

std::string EvaluateExpression(std::string_view field, services::PlayerControl& player) {
  std::string result;
  if (field.find('&') != std::string_view::npos) {
    FieldSplitter parts(field, '&');
    for (int i = 1; i <= parts.Count(); ++i) {
      // Field moves the argument counter to the part number, so after an expression the counter
      // holds the last part's index, not the comma field's.
      std::string_view part = parts.Field(i);
      if (IsLiteral(part)) {
        result += Unquoted(part);
        continue;
      }
      std::string_view name = TrimSpaceAndControl(part);
      // Variables are read in part order; if GetVariable throws, the evaluation stops and no
      // partial result is returned.
      if (!name.empty()) result += player.GetVariable(std::string(name));
    }
  } else {
    // Without "&", the outer characters are dropped whether or not they are quotes.
    result = Unquoted(field);
  }
  // The replacement runs after joining, so "@amp@" inside a variable's value also becomes "&".
  return ReplaceAmpWords(result);
}

std::optional<std::string> LiteralValue(std::string_view field) {
  // A field with no double quote names a variable, so it has no literal value.
  if (field.find('"') == std::string_view::npos) return std::nullopt;
  if (field.find('&') == std::string_view::npos) return ReplaceAmpWords(std::string(Unquoted(field)));
  std::string result;
  const FieldSplitter parts(field, '&');
  for (int i = 1; i <= parts.Count(); ++i) {
    const std::string_view part = parts.Peek(i);
    if (IsLiteral(part)) {
      result += Unquoted(part);
    } else if (!TrimSpaceAndControl(part).empty()) {
      return std::nullopt;
    }
  }
  return ReplaceAmpWords(result);
}

std::vector<std::string> VariablesNamedIn(std::string_view args) {
  std::vector<std::string> names;
  auto add = [&names](std::string_view name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  };
  const FieldSplitter fields(args, ',');
  for (int n = 1; n <= fields.Count(); ++n) {
    const std::string_view field = fields.Peek(n);
    // Mirrors ArgumentReader::Value: a field without a quote names a variable exactly as written,
    // untrimmed.
    if (field.find('"') == std::string_view::npos) {
      if (!field.empty()) add(field);
      continue;
    }
    // A quoted field without "&" is pure literal and reads no variable.
    if (field.find('&') == std::string_view::npos) continue;
    const FieldSplitter parts(field, '&');
    for (int i = 1; i <= parts.Count(); ++i) {
      const std::string_view part = parts.Peek(i);
      if (IsLiteral(part)) continue;
      if (const std::string_view name = TrimSpaceAndControl(part); !name.empty()) add(name);
    }
  }
  return names;
}

// The reader keeps only views, so the argument string must outlive it.
ArgumentReader::ArgumentReader(std::string_view args, services::PlayerControl& player)
    : text_(args), fields_(args, ','), player_(player) {}

std::string ArgumentReader::Value(int n) const {
  std::string_view field = fields_.Field(n);
  // Fields are not trimmed, so " x" looks up a variable whose name begins with a space.
  if (field.find('"') != std::string_view::npos) return EvaluateExpression(field, player_);
  return player_.GetVariable(std::string(field));
}

std::string ArgumentReader::Name(int n) const {
  std::string_view field = fields_.Field(n);
  if (field.find('"') != std::string_view::npos) return EvaluateExpression(field, player_);
  return std::string(field);
}

}  // namespace lf::bridge
