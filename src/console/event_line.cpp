/*
 * Writes EventLine members as compact one-line JSON by hand, so the top-level members keep the
 * order they were added in. It also builds the console's standard lines from player events,
 * dialogs, window state and desktop state. Json walks the member list and hands each value to
 * AppendValue, which recurses into arrays and objects and leaves string escaping to AppendString.
 * Window fields are looked up by name, so AllWindowFields, FieldValue and the names callers pass
 * must use the same spellings.
 */
#include "console/event_line.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

namespace lf::console {

namespace {

// A JSON string literal: quotes, backslashes and control characters escaped, the rest UTF-8.
void AppendString(QByteArray& out, const QString& text) {
  static const char kHex[] = "0123456789abcdef";
  const QByteArray utf8 = text.toUtf8();
  out += '"';
  qsizetype plain = 0;  // start of the run of characters that need no escape
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    const auto u = static_cast<unsigned char>(utf8[i]);
    // Every byte of 0x20 and above except quote and backslash is copied as it stands, including
    // all bytes of multi-byte UTF-8 sequences, since those are 0x80 or higher.
    if (u >= 0x20 && u != '"' && u != '\\') continue;
    // Before an escape is written, the pending run of plain bytes up to this one is flushed in one
    // append.
    out.append(utf8.constData() + plain, i - plain);
    plain = i + 1;
    switch (u) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[u >> 4];
        out += kHex[u & 15];
    }
  }
  // This flushes the run after the last escape, or the whole text when nothing needed escaping.
  out.append(utf8.constData() + plain, utf8.size() - plain);
  out += '"';
}

// One value as compact JSON, as Qt's writer would give it.
void AppendValue(QByteArray& out, const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String: return AppendString(out, value.toString());
    case QJsonValue::Bool: out += value.toBool() ? "true" : "false"; return;
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // Whole numbers are written without a decimal point, so 3.0 prints as 3; a fractional value
      // such as 2.5 takes the branch below.
      if (d == static_cast<double>(static_cast<long long>(d))) {
        out += QByteArray::number(static_cast<long long>(d));
      } else {
        // FloatingPointShortest gives the fewest digits that read back as the same double, and
        // QString::number always writes a dot as the decimal separator, whatever the locale.
        out += QString::number(d, 'g', QLocale::FloatingPointShortest).toUtf8();
      }
      return;
    }
    case QJsonValue::Array: {
      out += '[';
      const QJsonArray items = value.toArray();
      for (qsizetype i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        AppendValue(out, items.at(i));
      }
      out += ']';
      return;
    }
    case QJsonValue::Object: {
      out += '{';
      const QJsonObject members = value.toObject();
      // Nested objects come out in QJsonObject's iteration order, which is sorted by key; only
      // EventLine's own top level keeps the order members were added in.
      for (auto it = members.begin(); it != members.end(); ++it) {
        if (it != members.begin()) out += ',';
        AppendString(out, it.key());
        out += ':';
        AppendValue(out, it.value());
      }
      out += '}';
      return;
    }
    // Null, Undefined and any other type are written as null.
    default: out += "null"; return;
  }
}

QJsonArray Strings(const std::vector<std::string>& texts) {
  QJsonArray out;
  for (const std::string& t : texts) out.append(QString::fromStdString(t));
  return out;
}

// An unknown field name gives a default QJsonValue, which is null, rather than an error.
QJsonValue FieldValue(const services::WindowState& s, const std::string& field) {
  if (field == "left") return s.geometry.left;
  if (field == "top") return s.geometry.top;
  if (field == "width") return s.geometry.width;
  if (field == "height") return s.geometry.height;
  if (field == "visible") return s.visible;
  if (field == "minimized") return s.minimized;
  if (field == "maximized") return s.maximized;
  if (field == "closed") return s.closed;
  if (field == "caption") return QString::fromStdString(s.caption);
  if (field == "opacity") return s.opacity;
  if (field == "topmost") return s.topmost;
  if (field == "statusbars") return Strings(s.statusBars);
  if (field == "menubar") {
    QJsonArray bar;
    for (const services::Menu& header : s.menus.menuBar)
      bar.append(QJsonObject{{"caption", QString::fromStdString(header.caption)}, {"items", Strings(header.items)}});
    return bar;
  }
  if (field == "contextmenu")
    return QJsonObject{{"enabled", s.menus.contextMenuEnabled}, {"items", Strings(s.menus.contextMenu)}};
  if (field == "tray")
    return QJsonObject{
        {"shown", s.trayShown}, {"tip", QString::fromStdString(s.trayTip)}, {"items", Strings(s.menus.trayMenu)}};
  if (field == "captionbar") return s.captionBar;
  // The key colour is widened to qint64 so that a uint32_t above the int range keeps its value as
  // a plain JSON number.
  if (field == "colorkey") return QJsonObject{{"on", s.colorKey}, {"color", static_cast<qint64>(s.keyColor)}};
  if (field == "shape") {
    // An unshaped window reports null rather than an empty list, so having no shape reads
    // differently from a shape of no rectangles.
    if (!s.shaped) return QJsonValue(QJsonValue::Null);
    QJsonArray rects;
    // Each rectangle is written as a four-number array: left, top, width, height.
    for (const services::Rect& r : s.shape) rects.append(QJsonArray{r.left, r.top, r.width, r.height});
    return rects;
  }
  if (field == "ownsize") return s.ownSize;
  if (field == "alerts") return s.alerts;
  if (field == "minimizetotray") return s.minimizeToTray;
  if (field == "balloon") {
    // The names are indexed by the BalloonIcon value, so the enum's values must run 0 to 3 in this
    // order.
    static const char* kIcons[] = {"none", "info", "warning", "error"};
    return QJsonObject{{"title", QString::fromStdString(s.balloon.title)},
                       {"text", QString::fromStdString(s.balloon.text)},
                       {"icon", kIcons[static_cast<int>(s.balloon.icon)]},
                       {"ms", s.balloon.ms}};
  }
  if (field == "views") {
    QJsonArray views;
    for (const services::ViewState& v : s.views) {
      QJsonObject details;
      // View details go through MovieText, so a leading byte-order mark in a value is kept.
      for (const auto& [key, value] : v.details) details.insert(QString::fromStdString(key), MovieText(value));
      views.append(QJsonObject{{"id", v.id},
                               {"kind", QString::fromStdString(v.kind)},
                               {"owner", QString::fromStdString(v.owner)},
                               {"left", v.bounds.left},
                               {"top", v.bounds.top},
                               {"width", v.bounds.width},
                               {"height", v.bounds.height},
                               {"visible", v.visible},
                               {"removed", v.removed},
                               {"details", details}});
    }
    return views;
  }
  return QJsonValue();
}

}  // namespace

// The "event" member comes first because the constructor adds it before anything else; the line
// end is left to the caller.
QByteArray EventLine::Json() const {
  QByteArray out = "{";
  for (size_t i = 0; i < members_.size(); ++i) {
    if (i) out += ',';
    AppendString(out, members_[i].first);
    out += ':';
    AppendValue(out, members_[i].second);
  }
  return out + "}";
}

// kProperty breaks out of the switch, so it falls through to the property line after it.
EventLine PlayerEventLine(const player::PlayerEvent& e) {
  using Kind = player::PlayerEvent::Kind;
  switch (e.kind) {
    case Kind::kSetVariable: return EventLine("setvariable").Add("name", e.name).Add("value", e.value);
    case Kind::kGotoLabel: return EventLine("goto").Add("target", e.name).Add("label", e.value);
    // The frame number and the load level both come from the event's number field; loadmovie takes
    // its URL from value.
    case Kind::kGotoFrame: return EventLine("gotoframe").Add("frame", e.number);
    case Kind::kPlay: return EventLine("play");
    case Kind::kLoadMovie: return EventLine("loadmovie").Add("level", e.number).Add("url", e.value);
    case Kind::kProperty: break;
  }
  return EventLine("property").Add("name", e.name).Add("value", e.value);
}

EventLine DialogEventLine(const services::DialogRequest& request) {
  EventLine line("dialog");
  line.Add("kind", request.kind).Add("caption", request.caption).Add("text", request.text);
  line.Add("buttons", Strings(request.buttons));
  // Only file and folder dialogs report the starting folder; only file dialogs report their
  // filters, each as the text services::NameFilter makes of it, and the default suffix.
  if (request.kind == "file" || request.kind == "folder") line.Add("folder", request.files.folder);
  if (request.kind == "file") {
    std::vector<std::string> filters;
    for (const services::FileFilter& f : request.files.filters) filters.push_back(services::NameFilter(f));
    line.Add("filters", Strings(filters)).Add("defext", request.files.defaultSuffix);
  }
  return line;
}

EventLine ErrorLine(const std::string& text) { return EventLine("error").Add("text", text); }

EventLine DoneLine(const std::string& call, bool known) {
  EventLine done("done");
  done.Add("call", call);
  // The "known" member is written only when it is false, so a done line without it means the
  // call's name was known.
  if (!known) done.Add("known", false);
  return done;
}

EventLine ValueLine(const std::string& name, const std::optional<std::string>& value) {
  return EventLine("value")
      .Add("name", name)
      .Add("value", value ? QJsonValue(MovieText(*value)) : QJsonValue(QJsonValue::Null));
}

const std::vector<std::string>& AllWindowFields() {
  // The full window state is written in this order whenever all fields are asked for.
  static const std::vector<std::string> kFields = {
      "left",     "top",     "width",   "height",     "visible",        "minimized",   "maximized", "closed",
      "caption",  "opacity", "topmost", "statusbars", "menubar",        "contextmenu", "tray",      "captionbar",
      "colorkey", "shape",   "ownsize", "alerts",     "minimizetotray", "balloon",     "views"};
  return kFields;
}

void AddWindowFields(EventLine& line, const services::WindowState& state, const std::vector<std::string>& fields) {
  // Fields go in the order asked for, each under its own name; an unknown name is still added,
  // with a null value, and a name given twice is added twice.
  for (const std::string& field : fields) line.Add(field.c_str(), FieldValue(state, field));
}

void AddDesktopFields(EventLine& line, const DesktopState& desktop, const std::vector<std::string>& fields) {
  // Unlike window fields, a desktop name that matches none of the three adds nothing.
  for (const std::string& field : fields) {
    if (field == "cursor") line.Add("cursor", QJsonObject{{"x", desktop.cursor.x}, {"y", desktop.cursor.y}});
    if (field == "focused") line.Add("focused", static_cast<qint64>(desktop.focused));
    if (field == "taskbarhidden") line.Add("taskbarhidden", desktop.taskbarHidden);
  }
}

}  // namespace lf::console
