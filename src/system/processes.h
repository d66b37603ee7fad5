#pragma once
// The external processes family: opening a file or address with the desktop's default program,
// and the advanced start of a program with its window, priority, command line and working
// folder, remembered so that the movie can ask for its id, close it or ask it to quit; any
// process can be ended by its id. Children are reaped as they end; none is left a zombie.
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spawn.h"

class QSocketNotifier;

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::system {

enum class ShowState { kHide, kMinimize, kMaximize, kNormal };

struct ChildWindowSettings {
  std::string title;
  int left = 0, top = 0, width = 0, height = 0;
  ShowState show = ShowState::kNormal;
};

// The started programs' top-level windows (those whose _NET_WM_PID is the child's).
class ChildWindows {
 public:
  virtual ~ChildWindows() = default;
  // Applies the geometry and show state to the child's first window once it appears.
  virtual void Place(pid_t pid, const ChildWindowSettings& settings) = 0;
  // Asks each of the process's windows to close.
  virtual void Close(pid_t pid) = 0;
};

// Without a display the settings are only stored.
class StoredChildWindows : public ChildWindows {
 public:
  void Place(pid_t, const ChildWindowSettings&) override {}
  void Close(pid_t) override {}
};

// A command line cut into words by the rules Windows programs use: white space separates,
// double quotes group, backslashes escape only before a quote; the first word ends at its
// closing quote or the first white space and has no escapes.
std::vector<std::string> SplitWindowsCommandLine(std::string_view commandLine);

class ProcessesFamily {
 public:
  ProcessesFamily();
  ~ProcessesFamily();
  ProcessesFamily(const ProcessesFamily&) = delete;
  ProcessesFamily& operator=(const ProcessesFamily&) = delete;

  void RegisterCommands(bridge::CommandTable& table);
  void SetChildWindows(std::unique_ptr<ChildWindows> windows) { windows_ = std::move(windows); }

  // The settings of the last exec_adv, as stored.
  const ChildWindowSettings& WindowSettings() const { return window_; }

 private:
  struct Tracked {
    platform::Child child;
    QSocketNotifier* notifier = nullptr;
  };

  void Exec(bridge::CommandContext& ctx);
  void ExecAdvanced(bridge::CommandContext& ctx);
  void Start();
  void Close();
  void Quit();
  void KillById(bridge::CommandContext& ctx);
  void Track(const platform::Child& child);
  void Reap(pid_t pid);
  // The pidfd of the last started child, reaping it first when it has ended; -1 when it has.
  int LastChildPidfd();

  std::unique_ptr<ChildWindows> windows_ = std::make_unique<StoredChildWindows>();
  std::map<pid_t, Tracked> children_;  // started and not yet reaped

  ChildWindowSettings window_;
  std::string applicationName_, commandLine_, workingFolder_;
  platform::SpawnPriority priority_ = platform::SpawnPriority::kNormal;
  pid_t lastPid_ = 0;
  bool started_ = false;
};

}  // namespace lf::system
