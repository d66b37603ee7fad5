#pragma once
// The program the desktop opens a MIME type with, from the freedesktop associations
// (mimeapps.list and the installed .desktop files), through GIO. Kept apart from Qt: GIO's
// headers use names that Qt defines as macros.
#include <string>

namespace lf::system::registry {

// The absolute path of the default program for `mimeType`, or "" when there is none or its
// program cannot be found.
std::string DefaultProgramForType(const std::string& mimeType);

}  // namespace lf::system::registry
