#include "lumenforge/console_events.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace lf::cli {

namespace {

// One value as compact JSON, through a one-element array (Qt writes documents only).
QByteArray Encode(const QJsonValue& value) {
  QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return text.mid(1, text.size() - 2);
}

QJsonArray Strings(const std::vector<std::string>& texts) {
  QJsonArray out;
  for (const std::string& t : texts) out.append(QString::fromStdString(t));
  return out;
}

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
  return QJsonValue();
}

}  // namespace

QByteArray EventLine::Json() const {
  QByteArray out = "{";
  for (size_t i = 0; i < members_.size(); ++i) {
    if (i) out += ',';
    out += Encode(members_[i].first) + ':' + Encode(members_[i].second);
  }
  return out + "}";
}

void Emit(const EventLine& line) {
  const QByteArray text = line.Json() + '\n';
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  std::fflush(stdout);
}

const std::vector<std::string>& AllWindowFields() {
  static const std::vector<std::string> kFields = {
      "left",    "top",     "width",   "height",     "visible", "minimized",   "maximized", "closed",
      "caption", "opacity", "topmost", "statusbars", "menubar", "contextmenu", "tray"};
  return kFields;
}

void AddWindowFields(EventLine& line, const services::WindowState& state, const std::vector<std::string>& fields) {
  for (const std::string& field : fields) line.Add(field.c_str(), FieldValue(state, field));
}

}  // namespace lf::cli
