/*
 * Reports a launcher startup failure three ways in turn: a "NAME: TEXT" line on stderr, a
 * trace-log line, then the X11 box.
 */
#include "launcher/startup_error.h"

#include <cstdio>

#include "launcher/x11_box.h"
#include "platform/trace_log.h"

namespace lf::launcher {

void ShowStartupError(const std::string& programName, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", programName.c_str(), text.c_str());
  platform::TraceLine("[launcher] " + text);
  ShowX11Box(programName, text);
}

}  // namespace lf::launcher
