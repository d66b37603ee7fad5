/*
 * Reads and writes registry export text for a Store. ParseRegFile decodes the bytes to UTF-8,
 * joins continued lines, demands a header line and gathers sections. Each section is a key marked
 * for deletion or a key with values, where an absent value means "delete this value". Any error
 * drops all sections. ImportSections applies the sections in order and stops at the first failure,
 * leaving the earlier ones applied. ExportKey writes a key, its values through ValueLine, then
 * each subkey depth first. Only quoted strings, dword and hex(2) data are handled.
 */
#include "system/registry/reg_file.h"

#include <QString>
#include <cstdio>

namespace lf::system::registry {

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Backslashes and quotes get a backslash and a newline becomes \n, so a"b comes out as "a\"b";
    // Unquote reverses this.
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// A quoted string at `text[pos]`; pos moves past its closing quote.
std::optional<std::string> Unquote(const std::string& text, size_t& pos) {
  if (pos >= text.size() || text[pos] != '"') return std::nullopt;
  std::string out;
  for (++pos; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    // Any other escaped character stands for itself; a backslash as the very last character is
    // kept as it is.
    if (c == '\\' && pos + 1 < text.size()) {
      c = text[++pos];
      if (c == 'n') c = '\n';
    }
    out += c;
  }
  return std::nullopt;
}

std::string HexExpandString(const std::string& text) {
  // The text as UTF-16 units with a terminating NUL, each written low byte first: "A" gives
  // hex(2):41,00,00,00.
  const QString wide = Utf8ToQString(text) + QChar(0);
  std::string out = "hex(2):";
  char byte[4];
  for (qsizetype i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide.at(i).unicode();
    std::snprintf(byte, sizeof byte, "%02x,", unit & 0xff);
    out += byte;
    std::snprintf(byte, sizeof byte, "%02x,", unit >> 8);
    out += byte;
  }
  out.pop_back();
  return out;
}

std::optional<std::string> ExpandStringFromHex(const std::string& hex) {
  std::u16string units;
  std::string bytes;
  for (size_t i = 0; i < hex.size();) {
    while (i < hex.size() && (hex[i] == ',' || hex[i] == ' ')) ++i;
    if (i >= hex.size()) break;
    size_t used = 0;
    int value = 0;
    try {
      value = std::stoi(hex.substr(i, 2), &used, 16);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (used != 2) return std::nullopt;
    bytes += static_cast<char>(value);
    i += 2;
  }
  // Byte pairs become little-endian UTF-16 units, an odd last byte is dropped, and the text ends
  // at the first NUL unit.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  const size_t nul = units.find(u'\0');
  if (nul != std::u16string::npos) units.resize(nul);
  return Utf16ToQString(units).toStdString();
}

// The file's text in UTF-8 whatever it was written in.
std::string AsUtf8(const std::string& bytes) {
  // FF FE marks UTF-16 little-endian text, decoded from after the mark with an odd last byte
  // ignored. A UTF-8 mark is cut off, and anything else is taken as UTF-8 already.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xff &&
      static_cast<unsigned char>(bytes[1]) == 0xfe) {
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      units +=
          static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return Utf16ToQString(units).toStdString();
  }
  if (bytes.rfind("\xef\xbb\xbf", 0) == 0) return bytes.substr(3);
  return bytes;
}

// The lines of the file with "\" continuations joined and line ends removed.
std::vector<std::string> LogicalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  size_t start = 0;
  // The <= allows one pass past a final newline, adding an empty line that the parser skips.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    current += line;
    // Only a hex value's line ends with a backslash: a string ends with its quote, a key with "]".
    if (!current.empty() && current.back() == '\\') {
      current.pop_back();
      while (end + 1 < text.size() && text[end + 1] == ' ') ++end;  // the next line's indent
    } else {
      lines.push_back(std::move(current));
      current.clear();
    }
    start = end + 1;
  }
  return lines;
}

std::optional<Value> ParseData(const std::string& data) {
  if (data.empty()) return std::nullopt;
  if (data[0] == '"') {
    size_t pos = 0;
    auto text = Unquote(data, pos);
    // The closing quote must be the data's last character.
    if (!text || pos != data.size()) return std::nullopt;
    return Value::String(*text);
  }
  if (data.rfind("dword:", 0) == 0) {
    const std::string hex = data.substr(6);
    // One to eight hex digits; the unsigned value is reinterpreted as int32, so ffffffff reads as
    // -1.
    if (hex.empty() || hex.size() > 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return std::nullopt;
    return Value::Dword(static_cast<int32_t>(std::stoul(hex, nullptr, 16)));
  }
  if (data.rfind("hex(2):", 0) == 0) {
    auto text = ExpandStringFromHex(data.substr(7));
    if (!text) return std::nullopt;
    return Value{ValueType::kExpandString, *text, 0};
  }
  return std::nullopt;
}

void ExportInto(Store& store, const FullKey& key, std::string& out) {
  out += "[" + FullKeyText(key) + "]\n";
  for (const NamedValue& v : store.Values(key.root, key.key)) out += ValueLine(v.name, v.value) + "\n";
  out += "\n";
  // Depth first: each key's header line, values and blank line come before any of its subkeys'.
  for (const std::string& name : store.SubkeyNames(key.root, key.key)) {
    FullKey child = key;
    child.key.push_back(name);
    ExportInto(store, child, out);
  }
}

}  // namespace

std::optional<FullKey> ParseFullKey(const std::string& text) {
  const size_t slash = text.find('\\');
  const auto root = RootByName(text.substr(0, slash));
  if (!root) return std::nullopt;
  auto key = SplitKeyPath(slash == std::string::npos ? "" : text.substr(slash + 1));
  if (!key) return std::nullopt;
  return FullKey{*root, std::move(*key)};
}

std::string FullKeyText(const FullKey& key) {
  std::string out = RootName(key.root);
  if (!key.key.empty()) out += "\\" + JoinKeyPath(key.key);
  return out;
}

std::string ValueLine(const std::string& name, const Value& value) {
  // An empty name is the key's default value, written as @.
  std::string line = name.empty() ? "@=" : Quoted(name) + "=";
  switch (value.type) {
    case ValueType::kString: return line + Quoted(value.text);
    case ValueType::kExpandString: return line + HexExpandString(value.text);
    case ValueType::kDword: {
      char hex[16];
      // Eight lowercase hex digits of the 32-bit pattern, the form ParseData reads back; -1 is
      // written as ffffffff.
      std::snprintf(hex, sizeof hex, "%08x", static_cast<uint32_t>(value.number));
      return line + "dword:" + hex;
    }
  }
  return line;
}

RegParse ParseRegFile(const std::string& bytes) {
  RegParse result;
  const std::vector<std::string> lines = LogicalLines(AsUtf8(bytes));
  const auto fail = [&](size_t index, const std::string& what) {
    // Line numbers count logical lines from 1, after continuations are joined, so past a continued
    // hex value they run behind the file's own line numbers.
    result.error = "line " + std::to_string(index + 1) + ": " + what;
    result.sections.clear();
    return result;
  };
  bool sawHeader = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Empty lines and lines starting with ';' are skipped everywhere, even before the header.
    if (line.empty() || line[0] == ';') continue;
    if (!sawHeader) {
      if (line != kHeader && line != "REGEDIT4") return fail(i, "not a registry file (no header line)");
      sawHeader = true;
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') return fail(i, "a key line ends with ']'");
      // In a "[-key]" section, value lines are still parsed and collected, but ImportSections
      // never applies them.
      const bool remove = line.size() > 2 && line[1] == '-';
      const auto key = ParseFullKey(line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2)));
      if (!key) return fail(i, "unknown root or empty key name in " + line);
      result.sections.push_back({*key, remove, {}});
      continue;
    }
    if (result.sections.empty()) return fail(i, "a value before the first key");
    std::string name;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else {
      auto quoted = Unquote(line, pos);
      if (!quoted) return fail(i, "a value name is a quoted text or @");
      name = *quoted;
    }
    // No space is allowed before or after '='.
    if (pos >= line.size() || line[pos] != '=') return fail(i, "'=' expected after the value name");
    const std::string data = line.substr(pos + 1);
    if (data == "-") {
      result.sections.back().values.emplace_back(name, std::nullopt);
      continue;
    }
    auto value = ParseData(data);
    if (!value) return fail(i, "a value is \"text\", dword:XXXXXXXX, hex(2):.. or -");
    result.sections.back().values.emplace_back(name, std::move(value));
  }
  if (!sawHeader) return fail(0, "not a registry file (no header line)");
  return result;
}

std::string ExportKey(Store& store, const FullKey& key, bool header) {
  std::string out = header ? std::string(kHeader) + "\n\n" : "";
  ExportInto(store, key, out);
  return out;
}

std::string ImportSections(Store& store, const std::vector<RegSection>& sections) {
  for (const RegSection& section : sections) {
    const std::string where = FullKeyText(section.key);
    if (section.deleteKey) {
      // A key that fails to delete counts as an error only while it still exists, so deleting a
      // missing key succeeds.
      if (!store.DeleteKey(section.key.root, section.key.key) && store.KeyExists(section.key.root, section.key.key))
        return "cannot delete " + where + ": " + store.LastError();
      continue;
    }
    if (!store.CreateKey(section.key.root, section.key.key)) return "cannot create " + where + ": " + store.LastError();
    for (const auto& [name, value] : section.values) {
      if (!value) {
        // The result of deleting a value is ignored, so deleting an absent value is no error.
        store.DeleteValue(section.key.root, section.key.key, name);
        continue;
      }
      if (store.SetValue(section.key.root, section.key.key, name, *value) != Store::Write::kOk)
        return "cannot set " + where + " \"" + name + "\": " + store.LastError();
    }
  }
  return "";
}

}  // namespace lf::system::registry
