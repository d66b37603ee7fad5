#pragma once
// A private XDG_CONFIG_HOME and XDG_DATA_HOME for the consoles a test starts, and the lines of
// console requests and events the registry tests use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "console.h"

namespace lf::testing {

class XdgHomes {
 public:
  XdgHomes() {
    static int counter = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("registry_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(Config());
    std::filesystem::create_directories(Data());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      if (const char* old = std::getenv(name)) saved_[name] = old;
    ::setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
    ::setenv("XDG_DATA_HOME", Data().c_str(), 1);
  }
  ~XdgHomes() {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      if (saved_.count(name))
        ::setenv(name, saved_[name].c_str(), 1);
      else
        ::unsetenv(name);
    }
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path Root() const { return root_; }
  std::filesystem::path Config() const { return root_ / "config"; }
  std::filesystem::path Data() const { return root_ / "data"; }
  std::filesystem::path StoreFile() const { return Config() / "lumenforge" / "registry.sqlite"; }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::string> saved_;
};

inline std::string JsonEscaped(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out;
}
inline std::string Call(const std::string& word, const std::string& args = "") {
  return R"({"call":"lumenforge.)" + word + R"(","args":")" + JsonEscaped(args) + "\"}";
}
inline std::string Done(const std::string& word) { return R"({"event":"done","call":"lumenforge.)" + word + "\"}"; }
inline std::string Set(const std::string& name, const std::string& value) {
  return R"({"event":"setvariable","name":")" + name + R"(","value":")" + JsonEscaped(value) + "\"}";
}
// The error event of a failing command with trapping off.
inline std::string Error(const std::string& word, const std::string& args, const std::string& message) {
  return R"({"event":"error","text":"Lumenforge Error Handler\r\rFSCommand: lumenforge.)" + word +
         R"(\rParameter(s): )" + JsonEscaped(args) +
         R"(\rFrame Number: 1\rLUX error: LUX has encountered the following error: )" + JsonEscaped(message) +
         R"(\r\rPress IGNORE to continue, or ABORT to end program."})";
}

}  // namespace lf::testing
