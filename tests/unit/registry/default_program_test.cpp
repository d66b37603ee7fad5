// The default program of a MIME type as the desktop's own tools resolve it, also when its desktop
// entry quotes a path with a space ("/opt/My Editor/edit" %f).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "system/registry/gio_default_app.h"

namespace lf::system::registry {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(DefaultProgram, QuotedPathsWithSpacesAndPlainOnes) {
  const fs::path root = fs::temp_directory_path() / ("default_program_" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path spaced = root / "My Editor" / "edit";
  const fs::path plain = root / "bin" / "view";
  for (const fs::path& program : {spaced, plain}) {
    Write(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
  }
  // Read by GIO on its first use in this process.
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  Write(root / "data/applications/spaced.desktop", "[Desktop Entry]\nType=Application\nName=Spaced\nExec=\"" +
                                                       spaced.string() + "\" %f\nMimeType=application/x-lf-spaced;\n");
  Write(root / "data/applications/plain.desktop", "[Desktop Entry]\nType=Application\nName=Plain\nExec=" +
                                                      plain.string() + " %f\nMimeType=application/x-lf-plain;\n");
  Write(root / "config/mimeapps.list",
        "[Default Applications]\napplication/x-lf-spaced=spaced.desktop\napplication/x-lf-plain=plain.desktop\n");

  EXPECT_EQ(DefaultProgramForType("application/x-lf-spaced"), spaced.string());
  EXPECT_EQ(DefaultProgramForType("application/x-lf-plain"), plain.string());
  EXPECT_EQ(DefaultProgramForType("application/x-lf-nobody"), "");
  fs::remove_all(root);
}

}  // namespace
}  // namespace lf::system::registry
