/*
 * Parses JSON text into the Value tree by recursive descent, and writes JSON strings and one-line
 * objects. Parser keeps one position into the input and one error text. Each Parse method moves
 * the position past what it accepts, and on failure records why, which ParseDocument reports
 * together with the offset reached. Strings are stored as UTF-8, numbers as their written text,
 * and nesting is bounded by kMaxDepth. Quote and ObjectWriter go the other way, and Quote replaces
 * bytes that are not valid UTF-8.
 */
#include "lumenforge/json.h"

#include <cstdint>

namespace lf::cli::json {

namespace {

constexpr int kMaxDepth = 64;

// Encodes a code point in 1 to 4 bytes chosen by its range; 0xE9 becomes 0xC3 0xA9. Its callers
// pass at most 0x10FFFF and never a surrogate.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

class Parser {
 public:
  explicit Parser(std::string_view input) : s_(input) {}

  bool ParseDocument(Value& out, std::string& error) {
    SkipSpace();
    if (!ParseValue(out, 0)) {
      // pos_ is where the failing method stopped, so the offset points at or just past the
      // character that broke the parse.
      error = error_ + " at offset " + std::to_string(pos_);
      return false;
    }
    SkipSpace();
    if (pos_ != s_.size()) {
      error = "unexpected text after the value at offset " + std::to_string(pos_);
      return false;
    }
    return true;
  }

 private:
  bool Fail(const char* why) {
    error_ = why;
    return false;
  }

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  bool Consume(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool ConsumeWord(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool ParseValue(Value& out, int depth) {
    // The top value is at depth 0 and each container adds one, so a value more than 64 levels down
    // fails before any of it is read.
    if (depth > kMaxDepth) return Fail("nested too deeply");
    if (pos_ >= s_.size()) return Fail("unexpected end of input");
    char c = s_[pos_];
    if (c == '{') return ParseObject(out, depth);
    if (c == '[') return ParseArray(out, depth);
    if (c == '"') {
      out.type = Value::Type::kString;
      return ParseString(out.text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(out);
    // Only the word itself is matched: in "trueX" the true is accepted, and the X then fails as
    // trailing text or as a missing ','.
    if (ConsumeWord("true") || ConsumeWord("false")) {
      out.type = Value::Type::kBool;
      out.boolean = c == 't';
      return true;
    }
    if (ConsumeWord("null")) {
      out.type = Value::Type::kNull;
      return true;
    }
    return Fail("unexpected character");
  }

  bool ParseObject(Value& out, int depth) {
    out.type = Value::Type::kObject;
    ++pos_;
    SkipSpace();
    if (Consume('}')) return true;
    for (;;) {
      SkipSpace();
      std::string key;
      // Member names must be strings; a trailing comma, as in {"a":1,}, fails here.
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected a member name");
      if (!ParseString(key)) return false;
      SkipSpace();
      if (!Consume(':')) return Fail("expected ':'");
      SkipSpace();
      Value member;
      if (!ParseValue(member, depth + 1)) return false;
      // Duplicate keys are all kept in the order written; Find returns the last of them.
      out.members.push_back({std::move(key), std::move(member)});
      SkipSpace();
      if (Consume('}')) return true;
      if (!Consume(',')) return Fail("expected ',' or '}'");
    }
  }

  bool ParseArray(Value& out, int depth) {
    out.type = Value::Type::kArray;
    ++pos_;
    SkipSpace();
    if (Consume(']')) return true;
    for (;;) {
      SkipSpace();
      Value item;
      if (!ParseValue(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      SkipSpace();
      if (Consume(']')) return true;
      if (!Consume(',')) return Fail("expected ',' or ']'");
    }
  }

  bool ParseHex4(uint32_t& out) {
    // pos_ never passes the end of the input, so this subtraction cannot wrap.
    if (s_.size() - pos_ < 4) return Fail("short \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      uint32_t d;
      if (c >= '0' && c <= '9') {
        d = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        d = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return Fail("bad \\u escape");
      }
      out = out * 16 + d;
    }
    return true;
  }

  bool ParseUnicodeEscape(std::string& out) {
    uint32_t cp;
    if (!ParseHex4(cp)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
      size_t save = pos_;
      pos_ += 2;
      uint32_t low;
      if (!ParseHex4(low)) return false;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
      // The second escape is not a low surrogate, so the position rewinds: that escape is read on
      // its own, and the lone high surrogate becomes U+FFFD below.
      pos_ = save;
    }
    AppendUtf8(out, (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp);
    return true;
  }

  bool ParseString(std::string& out) {
    ++pos_;
    for (;;) {
      if (pos_ >= s_.size()) return Fail("unterminated string");
      char c = s_[pos_++];
      if (c == '"') return true;
      // Bytes of 0x80 and up are copied without checking; Quote checks UTF-8 on the way out.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return Fail("unterminated string");
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!ParseUnicodeEscape(out)) return false;
          break;
        default: return Fail("bad escape");
      }
    }
  }

  bool Digits() {
    size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool ParseNumber(Value& out) {
    size_t start = pos_;
    Consume('-');
    // A leading zero ends the integer part, so "012" reads as 0 and the 1 is then trailing text.
    if (Consume('0')) {
      // no further integer digits after a leading zero
    } else if (!Digits()) {
      return Fail("bad number");
    }
    // "1." and "1e" both fail: a fraction or an exponent needs at least one digit.
    if (Consume('.') && !Digits()) return Fail("bad number");
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (!Consume('+')) Consume('-');
      if (!Digits()) return Fail("bad number");
    }
    out.type = Value::Type::kNumber;
    // The number is kept exactly as written, so its range and precision are left to whoever reads
    // the text.
    out.text = std::string(s_.substr(start, pos_ - start));
    return true;
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::string error_;
};

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t len;
  uint32_t min;
  uint32_t cp;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    len = 2, min = 0x80, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, min = 0x800, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the view counts as invalid; the caller guarantees that i is
  // in range.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Rejects overlong forms (C0 80, for example, spends two bytes on 0), values past U+10FFFF, and
  // surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

const Value* Value::Find(std::string_view key) const {
  // Scans every member without stopping early, so with duplicate keys the last one wins.
  const Value* found = nullptr;
  for (const auto& [name, value] : members) {
    if (name == key) found = &value;
  }
  return found;
}

bool Parse(std::string_view input, Value& out, std::string& error) {
  // Reset first so nothing from an earlier value survives; on failure, out holds whatever was
  // parsed before the error.
  out = Value();
  return Parser(input).ParseDocument(out, error);
}

std::string Quote(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (c >= 0x80) {
      size_t len = Utf8SequenceLength(text, i);
      if (len == 0) {
        // Each invalid byte is replaced on its own and the scan resumes at the next byte, so two
        // stray bytes give two U+FFFD.
        out += "\xEF\xBF\xBD";
        ++i;
        continue;
      }
      out.append(text, i, len);
      i += len;
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
  return out;
}

void ObjectWriter::Key(std::string_view key) {
  // Anything beyond the opening brace means a member is already written, so a comma goes before
  // the next one.
  if (body_.size() > 1) body_ += ',';
  body_ += Quote(key);
  body_ += ':';
}

ObjectWriter& ObjectWriter::Add(std::string_view key, std::string_view value) {
  Key(key);
  body_ += Quote(value);
  return *this;
}

ObjectWriter& ObjectWriter::Add(std::string_view key, long long number) {
  Key(key);
  body_ += std::to_string(number);
  return *this;
}

ObjectWriter& ObjectWriter::AddNull(std::string_view key) {
  Key(key);
  body_ += "null";
  return *this;
}

}  // namespace lf::cli::json
