/*
 * Rewrites Jet SQL text for SQLite in one left-to-right pass. FindTop first locates a TOP clause.
 * RewriteJetSql then copies the text, dropping that clause and copying quoted spans whole via
 * QuotedEnd, except that a quoted literal right after LIKE goes through LikePattern. It also turns
 * #...# into DateLiteral output, replaces empty Now() and Date() calls, and finally appends the
 * LIMIT. The afterLike flag is the only state carried between tokens: the word LIKE sets it,
 * whitespace keeps it and anything else clears it.
 */
#include "data/jet_sql.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/ascii.h"

namespace lf::data {

namespace {

// ASCII letters, digits and underscore; the unsigned cast keeps isalnum defined for bytes above
// 127.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// True when `word` (any case) stands at sql[pos] as a whole word.
bool WordAt(std::string_view sql, size_t pos, std::string_view word) {
  if (pos + word.size() > sql.size()) return false;
  // Whole word on both sides: "select" is not found in "preselect" here, nor in "selected" by the
  // check below.
  if (pos > 0 && IsWordChar(sql[pos - 1])) return false;
  if (!platform::AsciiEqualNoCase(sql.substr(pos, word.size()), word)) return false;
  return pos + word.size() == sql.size() || !IsWordChar(sql[pos + word.size()]);
}

size_t SkipSpace(std::string_view sql, size_t pos) {
  while (pos < sql.size() && std::isspace(static_cast<unsigned char>(sql[pos]))) ++pos;
  return pos;
}

// The end (one past the closing quote) of the literal or bracketed name that starts at pos.
size_t QuotedEnd(std::string_view sql, size_t pos) {
  // A quote closes with the same character, a bracket with ']'.
  const char close = sql[pos] == '[' ? ']' : sql[pos];
  for (size_t i = pos + 1; i < sql.size(); ++i) {
    if (sql[i] != close) continue;
    // A doubled quote inside the literal is an escaped quote and is stepped over: in 'it''s' the
    // scan skips the pair and ends after the final quote. Brackets have no such escape, so "[a]]"
    // ends at its first ']'.
    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  // An unclosed literal or name runs to the end of the text.
  return sql.size();
}

// A Jet LIKE pattern in SQLite's wildcards.
std::string LikePattern(std::string_view literal) {
  std::string out;
  for (size_t i = 0; i < literal.size(); ++i) {
    char c = literal[i];
    // "[*]", "[?]" and "[#]" become the bare character, consuming all three: 'a*b[?]' gives
    // 'a%b?'. A bare '#' and the literal's own quotes pass unchanged.
    if (c == '[' && i + 2 < literal.size() && literal[i + 2] == ']' &&
        (literal[i + 1] == '*' || literal[i + 1] == '?' || literal[i + 1] == '#')) {
      out += literal[i + 1];
      i += 2;
    } else if (c == '*') {
      out += '%';
    } else if (c == '?') {
      out += '_';
    } else {
      out += c;
    }
  }
  return out;
}

// "#m/d/yyyy[ h:mm[:ss]]#" as an ISO text literal; other contents are quoted as they are.
std::string DateLiteral(std::string_view inner) {
  // hour -1 marks "no time part".
  int month = 0, day = 0, year = 0, hour = -1, minute = 0, second = 0;
  std::string text(inner);
  int consumed = 0;
  // %n records how much the date used, so the time is read from what follows: "1/31/2024 10:05"
  // leaves " 10:05".
  if (std::sscanf(text.c_str(), "%d/%d/%d%n", &month, &day, &year, &consumed) == 3) {
    std::string rest = text.substr(static_cast<size_t>(consumed));
    // At least hour and minute are needed; with only h:mm, second stays 0. One number alone drops
    // the time entirely.
    if (std::sscanf(rest.c_str(), " %d:%d:%d", &hour, &minute, &second) < 2) hour = -1, minute = 0, second = 0;
    // Two-digit years pivot at 30: 29 becomes 2029, 30 becomes 1930.
    if (year < 100) year += year < 30 ? 2000 : 1900;
    char buffer[48];
    if (hour >= 0) {
      std::snprintf(buffer, sizeof buffer, "'%04d-%02d-%02d %02d:%02d:%02d'", year, month, day, hour, minute, second);
    } else {
      std::snprintf(buffer, sizeof buffer, "'%04d-%02d-%02d'", year, month, day);
    }
    return buffer;
  }
  // Anything not starting with m/d/y is quoted as text with single quotes doubled: #ab'c# gives
  // 'ab''c'.
  std::string out = "'";
  for (char c : inner) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// "TOP n" right after the statement's first SELECT [DISTINCT]: its position, length and n.
struct TopClause {
  size_t pos = std::string_view::npos;
  size_t length = 0;
  std::string count;
};

TopClause FindTop(std::string_view sql) {
  TopClause top;
  // Only a SELECT at the very start of the statement, after leading whitespace, is considered.
  size_t pos = SkipSpace(sql, 0);
  if (!WordAt(sql, pos, "select")) return top;
  pos = SkipSpace(sql, pos + 6);
  for (std::string_view word : {"distinctrow", "distinct", "all"}) {
    if (WordAt(sql, pos, word)) {
      pos = SkipSpace(sql, pos + word.size());
      break;
    }
  }
  if (!WordAt(sql, pos, "top")) return top;
  size_t digits = SkipSpace(sql, pos + 3);
  size_t end = digits;
  while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
  // The count must be digits followed by a non-word character, so "TOP 10x" or "TOP n" is left
  // alone.
  if (end == digits || (end < sql.size() && IsWordChar(sql[end]))) return top;
  if (WordAt(sql, SkipSpace(sql, end), "percent")) return top;  // no SQLite form
  // The clause spans from "top" to the last digit: for "SELECT TOP 5 a", pos 7, length 5, count
  // "5".
  top.pos = pos;
  top.length = end - pos;
  top.count = std::string(sql.substr(digits, end - digits));
  return top;
}

}  // namespace

std::string RewriteJetSql(std::string_view sql) {
  const TopClause top = FindTop(sql);
  std::string out;
  out.reserve(sql.size() + 16);
  bool afterLike = false;
  for (size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    // The clause and the spaces after it vanish, so "SELECT TOP 5 a FROM t" becomes "SELECT a FROM
    // t", then gets " LIMIT 5".
    if (i == top.pos) {
      i = SkipSpace(sql, i + top.length);
      continue;
    }
    // Bracketed names never get wildcard conversion, and any quoted span ends the LIKE context.
    if (c == '\'' || c == '"' || c == '[') {
      size_t end = QuotedEnd(sql, i);
      std::string_view quoted = sql.substr(i, end - i);
      out += afterLike && c != '[' ? LikePattern(quoted) : std::string(quoted);
      afterLike = false;
      i = end;
      continue;
    }
    // Whitespace keeps afterLike, so "LIKE   'x*'" still converts.
    if (std::isspace(static_cast<unsigned char>(c))) {
      out += c;
      ++i;
      continue;
    }
    afterLike = false;
    // A '#' with no closing '#' falls through and is copied as an ordinary character.
    if (c == '#') {
      size_t close = sql.find('#', i + 1);
      if (close != std::string_view::npos) {
        out += DateLiteral(sql.substr(i + 1, close - i - 1));
        i = close + 1;
        continue;
      }
    }
    if (IsWordChar(c) && (i == 0 || !IsWordChar(sql[i - 1]))) {
      size_t end = i;
      while (end < sql.size() && IsWordChar(sql[end])) ++end;
      std::string_view word = sql.substr(i, end - i);
      size_t paren = SkipSpace(sql, end);
      // Spaces inside the parentheses are allowed: "Now ( )" also counts as an empty call.
      bool emptyCall = paren + 1 < sql.size() && sql[paren] == '(' && sql[SkipSpace(sql, paren + 1)] == ')';
      if (emptyCall && platform::AsciiEqualNoCase(word, "now")) {
        out += "datetime('now','localtime')";
        // Resumes just past the closing parenthesis.
        i = SkipSpace(sql, paren + 1) + 1;
        continue;
      }
      if (emptyCall && platform::AsciiEqualNoCase(word, "date")) {
        out += "date('now','localtime')";
        i = SkipSpace(sql, paren + 1) + 1;
        continue;
      }
      afterLike = platform::AsciiEqualNoCase(word, "like");
      out += word;
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  // LIMIT goes before trailing semicolons and whitespace: "SELECT TOP 3 * FROM t;" ends as "SELECT
  // * FROM t LIMIT 3;".
  if (top.pos != std::string_view::npos) {
    size_t end = out.size();
    while (end > 0 && (out[end - 1] == ';' || std::isspace(static_cast<unsigned char>(out[end - 1])))) --end;
    out.insert(end, " LIMIT " + top.count);
  }
  return out;
}

}  // namespace lf::data
