#pragma once
// Opening a document with the desktop's handler for its type (xdg-open), for documents that no
// embedded control shows.
#include <string>

namespace lf::activex {

// Starts xdg-open on `path` (absolute, so it is never taken for an option) without waiting; the
// child is reaped when it ends. Throws when xdg-open cannot be started.
void OpenWithDesktop(const std::string& path);

}  // namespace lf::activex
