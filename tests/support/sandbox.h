#pragma once
// A sandbox for the files family's console tests: a temporary folder with its own HOME, XDG
// folders and temporary folder, a working folder the console runs in, and helpers that spell
// the console's requests and events.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lf::system::files::testing {

namespace fs = std::filesystem;

inline std::string Json(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

inline std::string Call(const std::string& word, const std::string& args) {
  return R"({"call":"lumenforge.)" + word + R"(","args":)" + Json(args) + "}";
}
inline std::string Done(const std::string& word) { return R"({"event":"done","call":"lumenforge.)" + word + "\"}"; }
inline std::string Set(const std::string& name, const std::string& value) {
  return R"({"event":"setvariable","name":)" + Json(name) + R"(,"value":)" + Json(value) + "}";
}
// A box with OK and Cancel.
inline std::string Dialog(const std::string& kind, const std::string& text, const std::string& caption = "Confirm") {
  return R"({"event":"dialog","kind":)" + Json(kind) + R"(,"caption":)" + Json(caption) + R"(,"text":)" + Json(text) +
         R"(,"buttons":["ok","cancel"]})";
}
// The error box of a command that failed after reading an argument.
inline std::string Error(const std::string& word, const std::string& args, const std::string& message) {
  return R"({"event":"error","text":)" +
         Json("Lumenforge Error Handler\r\rFSCommand: lumenforge." + word + "\rParameter(s): " + args +
              "\rFrame Number: 1\rLUX error: " + message + "\r\rPress IGNORE to continue, or ABORT to end program.") +
         "}";
}
inline std::string Lux(const std::string& message) { return "LUX has encountered the following error: " + message; }

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}
inline mode_t Mode(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

struct Case {
  const char* what;
  std::vector<std::string> input;
  std::vector<std::string> expected;
};

class Sandbox {
 public:
  Sandbox() {
    static const fs::path base = fs::temp_directory_path();  // before TMPDIR points into a sandbox
    root_ = base / ("files_test_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
    fs::remove_all(root_);
    for (const char* sub : {"home", "data", "config", "tmp", "work"}) fs::create_directories(root_ / sub);
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all);
    Env("HOME", root_ / "home");
    Env("XDG_DATA_HOME", root_ / "data");
    Env("XDG_CONFIG_HOME", root_ / "config");
    Env("XDG_RUNTIME_DIR", root_ / "run");
    Env("TMPDIR", root_ / "tmp");
    setenv("LC_ALL", "C", 1);
    setenv("TZ", "UTC", 1);
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  const fs::path& Root() const { return root_; }
  fs::path Work() const { return root_ / "work"; }
  fs::path DriveC() const { return root_ / "data/lumenforge/drive_c"; }
  fs::path Temp() const { return root_ / "run/lumenforge"; }

  // Runs the console in the working folder. `prefix` runs in the shell first (limits, traps);
  // `exe` replaces the built tool.
  std::vector<std::string> Run(const std::vector<std::string>& input, const std::string& prefix = "",
                               const std::string& exe = "") const {
    const fs::path in = root_ / "console.in";
    {
      std::ofstream out(in, std::ios::binary);
      for (const auto& line : input) out << line << '\n';
    }
    const std::string tool = exe.empty() ? std::string(LF_BINARY_DIR) + "/bin/lumenforge" : exe;
    const std::string command =
        "cd '" + Work().string() + "' && " + prefix + " exec '" + tool + "' bridge < '" + in.string() + "' 2>&1";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    std::string output;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    for (size_t start = 0; start < output.size();) {
      size_t end = output.find('\n', start);
      if (end == std::string::npos) end = output.size();
      lines.push_back(output.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  void RunCases(const std::vector<Case>& cases, const std::string& prefix = "", const std::string& exe = "") const {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(Run(c.input, prefix, exe), c.expected);
    }
  }

 private:
  static void Env(const char* name, const fs::path& value) { setenv(name, value.c_str(), 1); }

  static inline int counter_ = 0;
  fs::path root_;
};

}  // namespace lf::system::files::testing
