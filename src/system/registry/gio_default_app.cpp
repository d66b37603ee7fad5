#include "system/registry/gio_default_app.h"

#include <gio/gio.h>

namespace lf::system::registry {

std::string DefaultProgramForType(const std::string& mimeType) {
  GAppInfo* app = g_app_info_get_default_for_type(mimeType.c_str(), FALSE);
  if (!app) return "";
  std::string program;
  const char* executable = g_app_info_get_executable(app);
  if (executable && *executable) {
    if (gchar* found = g_find_program_in_path(executable)) {
      program = found;
      g_free(found);
    }
  }
  g_object_unref(app);
  return program;
}

}  // namespace lf::system::registry
