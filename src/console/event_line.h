#pragma once
// The console's event lines: one JSON object per line, members in the order they were added (the
// "event" member first, so that a reader sees what a line is at once). Both consoles build them
// here, the headless one and the projector's console link, so that a case reads the same lines
// from either.
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringDecoder>
#include <string>
#include <utility>
#include <vector>

#include "player/headless_player.h"
#include "services/dialogs.h"
#include "services/headless_window.h"

namespace lf::console {

// Movie text as a QString; a leading byte-order mark is part of the text (QString::fromUtf8
// would drop it).
inline QString MovieText(const std::string& text) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  return decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

class EventLine {
 public:
  explicit EventLine(const char* kind) { Add("event", QString::fromLatin1(kind)); }
  EventLine& Add(const char* name, const QJsonValue& value) {
    members_.emplace_back(QString::fromLatin1(name), value);
    return *this;
  }
  EventLine& Add(const char* name, const std::string& value) { return Add(name, MovieText(value)); }
  EventLine& Add(const char* name, const char* value) { return Add(name, QString::fromUtf8(value)); }
  // The line without its line end.
  QByteArray Json() const;

 private:
  std::vector<std::pair<QString, QJsonValue>> members_;
};

// What a command did to the movie.
EventLine PlayerEventLine(const player::PlayerEvent& e);
// A box or dialog a command shows.
EventLine DialogEventLine(const services::DialogRequest& request);
// The error box, a command that needs a display, or a request that could not be read.
EventLine ErrorLine(const std::string& text);
// After a call: `known` false when the bridge has no command of that name.
EventLine DoneLine(const std::string& call, bool known);
// The answer to a get; no value: undefined.
EventLine ValueLine(const std::string& name, const std::optional<std::string>& value);

// The window's state, all of it or the named fields.
void AddWindowFields(EventLine& line, const services::WindowState& state, const std::vector<std::string>& fields);
const std::vector<std::string>& AllWindowFields();

// The desktop as the console reports it.
struct DesktopState {
  services::Point cursor;
  uint64_t focused = 0;
  bool taskbarHidden = false;
};
// The named fields: "cursor", "focused", "taskbarhidden".
void AddDesktopFields(EventLine& line, const DesktopState& desktop, const std::vector<std::string>& fields);

}  // namespace lf::console
