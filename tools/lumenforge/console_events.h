#pragma once
// The console's output on stdout: event lines (console/event_line.h), each flushed at once, or
// the lines of one request together when it has run.
#include "console/event_line.h"

namespace lf::cli {

using console::EventLine;
using console::MovieText;

// Writes the line to stdout and flushes it; inside a batch, when the batch ends.
void Emit(const EventLine& line);
// A line already spelled (by the projector in player mode), without its line end.
void EmitSpelled(const QByteArray& line);
// The lines of one request go out in one write when it has run.
void BeginBatch();
void FlushEvents();

}  // namespace lf::cli
