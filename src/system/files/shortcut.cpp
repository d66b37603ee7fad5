/*
 * Builds the text of a freedesktop desktop entry from a Shortcut. An executable target becomes an
 * Application entry whose Exec line holds the path quoted by ExecArgument; any other target
 * becomes a Link entry whose URL is the percent-encoded file URL that QUrl makes of it. Every
 * value goes through StringValue so that a backslash or a line break cannot end or split its
 * key=value line.
 */
#include "system/files/shortcut.h"

#include <QUrl>

namespace lf::system::files {

namespace {

// A string value: backslash, newline, tab and carriage return escaped.
std::string StringValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Trailing slashes are dropped first so that "/usr/bin/" gives "bin"; a lone "/" is kept, and a
// path without any slash is returned whole.
std::string BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// Wraps the argument in double quotes, puts a backslash before each quote, backtick, dollar and
// backslash, and doubles each percent so that no field code is left: a$b%c becomes "a\$b%%c".
std::string ExecArgument(std::string_view argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

std::string DesktopEntry(const Shortcut& s) {
  const std::string name = s.description.empty() ? BaseName(s.target) : s.description;
  std::string out = "[Desktop Entry]\n";
  if (s.targetIsProgram) {
    out += "Type=Application\n";
    // The quoted argument is escaped once more as a string value, so each backslash that
    // ExecArgument added is doubled again.
    out += "Exec=" + StringValue(ExecArgument(s.target)) + "\n";
  } else {
    out += "Type=Link\n";
    out +=
        "URL=" +
        StringValue(QUrl::fromLocalFile(QString::fromStdString(s.target)).toString(QUrl::FullyEncoded).toStdString()) +
        "\n";
  }
  out += "Name=" + StringValue(name) + "\n";
  if (!s.description.empty()) out += "Comment=" + StringValue(s.description) + "\n";
  if (!s.workingFolder.empty()) out += "Path=" + StringValue(s.workingFolder) + "\n";
  if (!s.iconFile.empty()) out += "Icon=" + StringValue(s.iconFile) + "\n";
  // Written even when the index is 0.
  out += "X-Lumenforge-IconIndex=" + std::to_string(s.iconIndex) + "\n";
  return out;
}

}  // namespace lf::system::files
