#pragma once
// Starting other programs: fork and exec with no shell, in a session of their own, at a chosen
// priority, with stdio on /dev/null and no descriptor of ours left open. Each child is held by a
// pidfd, so that a signal never reaches a process that took over a reused id.
#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace lf::platform {

enum class SpawnPriority { kIdle, kNormal, kHigh, kRealtime };

struct SpawnRequest {
  std::string program;            // the file to run: a path, used as it is
  std::vector<std::string> argv;  // argv[0] included; empty gives {program}
  std::string workingFolder;      // "" keeps ours
  SpawnPriority priority = SpawnPriority::kNormal;
};

// Why a start failed: the exec's or chdir's error, as the system words it.
class SpawnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Child {
  pid_t pid = 0;
  int pidfd = -1;  // readable once the child has ended; the caller reaps and closes it
};

// Starts the program; throws SpawnError when it cannot be started (nothing is left running).
Child Spawn(const SpawnRequest& request);

// The environment children get: ours, with what the player set for its own use (QT* variables
// and LD_LIBRARY_PATH) put back as they were when the program started.
std::vector<std::string> ChildEnvironment();

// The nice value for a priority: idle 19, normal 0, high -10, real-time -20. Lowering the nice
// value is tried only as far as the limits allow.
int NiceFor(SpawnPriority priority);

// A pidfd for any process; -1 when it does not exist or cannot be seen.
int OpenPidfd(pid_t pid);
// Sends `signal` through the pidfd; false when the process has ended (or is not ours to signal).
bool SignalPidfd(int pidfd, int signal);
// Reaps the child if it has ended, without waiting; true when it was reaped (its pidfd stays
// open for the caller to close).
bool ReapIfEnded(const Child& child);
// True when the process behind the pidfd has ended (pidfds become readable then).
bool PidfdEnded(int pidfd, int waitMs = 0);

// `name` found in the folders of a PATH-style list, or "" when none holds an executable file.
std::string FindInPath(const std::string& name, const std::string& pathList);

}  // namespace lf::platform
