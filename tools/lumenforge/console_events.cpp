#include "lumenforge/console_events.h"

#include <cstdio>

namespace lf::cli {

namespace {

// Lines go out together at the end of a request, or at once outside one.
QByteArray pending;
bool batching = false;

void Write(const QByteArray& text) {
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  std::fflush(stdout);
}

}  // namespace

void EmitSpelled(const QByteArray& line) {
  pending += line;
  pending += '\n';
  if (!batching) FlushEvents();
}

void Emit(const EventLine& line) { EmitSpelled(line.Json()); }

void BeginBatch() { batching = true; }

void FlushEvents() {
  batching = false;
  if (pending.isEmpty()) return;
  Write(pending);
  pending.clear();
}

}  // namespace lf::cli
