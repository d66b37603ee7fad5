/*
 * Points XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh folder for the lifetime of an XdgHomes
 * object. The constructor creates config and data folders below a unique root and saves any
 * earlier values before overwriting them. The destructor puts saved values back, unsets the
 * variables that had none, and deletes the tree.
 */
#pragma once
// A private XDG_CONFIG_HOME and XDG_DATA_HOME for the consoles a test starts.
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
    // The static counter together with the process id keeps the roots of successive objects in one
    // process distinct.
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

}  // namespace lf::testing
