#include "system/registry/gio_default_app.h"

#include <gio/gio.h>

namespace lf::system::registry {

namespace {

// The program of a desktop entry's command line. GLib's own executable name is the text up to the
// first space, which cuts a quoted path with a space in it ("/opt/My Editor/edit" %f).
std::string ProgramOfCommandLine(const char* commandLine) {
  if (!commandLine || !*commandLine) return "";
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(commandLine, nullptr, &argv, nullptr)) return "";
  std::string program;
  if (argv[0] && *argv[0]) {
    if (gchar* found = g_find_program_in_path(argv[0])) {
      program = found;
      g_free(found);
    }
  }
  g_strfreev(argv);
  return program;
}

}  // namespace

std::string DefaultProgramForType(const std::string& mimeType) {
  GAppInfo* app = g_app_info_get_default_for_type(mimeType.c_str(), FALSE);
  if (!app) return "";
  const std::string program = ProgramOfCommandLine(g_app_info_get_commandline(app));
  g_object_unref(app);
  return program;
}

}  // namespace lf::system::registry
