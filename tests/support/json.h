#pragma once
// JSON for the tests: the one escaper of the strings in request and event lines, which escapes as
// the console writes, and a reader of the fields of a line or a file.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <string>
#include <string_view>

namespace lf::testing {

// `text` escaped for the inside of a JSON string: quotes, backslashes and control characters
// escaped as Qt writes them, every other byte as it is.
inline std::string JsonEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", c);
          out += code;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// `text` as a JSON string, quotes included.
inline std::string Json(std::string_view text) { return "\"" + JsonEscaped(text) + "\""; }

// The object `text` holds; an empty object when it holds none.
inline QJsonObject JsonObject(std::string_view text) {
  return QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).object();
}

}  // namespace lf::testing
