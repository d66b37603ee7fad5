#pragma once
// The console's output: one JSON object per line, members in the order they were added (the
// "event" member first, so that a reader sees what a line is at once). Values are encoded with
// Qt's JSON classes.
#include <QJsonValue>
#include <QString>
#include <QStringDecoder>
#include <string>
#include <utility>
#include <vector>

#include "services/headless_window.h"

namespace lf::cli {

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
  QByteArray Json() const;

 private:
  std::vector<std::pair<QString, QJsonValue>> members_;
};

// Writes the line to stdout and flushes it; inside a batch, when the batch ends.
void Emit(const EventLine& line);
// The lines of one request go out in one write when it has run.
void BeginBatch();
void FlushEvents();

// The headless window's state, all of it or the named fields.
void AddWindowFields(EventLine& line, const services::WindowState& state, const std::vector<std::string>& fields);
const std::vector<std::string>& AllWindowFields();
// The virtual desktop's named fields: "cursor", "focused", "taskbarhidden".
void AddDesktopFields(EventLine& line, const services::HeadlessDesktop& desktop,
                      const std::vector<std::string>& fields);

}  // namespace lf::cli
