// The parsers and rules behind the system and process commands, on text fixtures.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "platform/spawn.h"
#include "system/cd_drive.h"
#include "system/desktop_session.h"
#include "system/processes.h"
#include "system/system_facts.h"

namespace {

using namespace lf::system;

TEST(CommandLine, SplitsByWindowsRules) {
  // A command line and the words it must split into.
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"notepad.exe", {"notepad.exe"}},
      {R"("C:\Program Files\x.exe" a  b)", {R"(C:\Program Files\x.exe)", "a", "b"}},
      {R"(prog "a b" c)", {"prog", "a b", "c"}},
      {R"(prog a\\b \"q\" x\\\"y z\\"w v")", {"prog", R"(a\\b)", R"("q")", R"(x\"y)", R"(z\w v)"}},
      {R"(prog "say ""hi""")", {"prog", R"(say "hi")"}},
      {R"(prog "unterminated arg)", {"prog", "unterminated arg"}},
      {R"(c:\dir\prog\ "x")", {R"(c:\dir\prog\)", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitWindowsCommandLine(c.line), c.words) << c.line;
}

TEST(Facts, DefaultRouteAndTimeFormat) {
  // Text in the /proc/net/route layout: a destination of 00000000 marks the default route, so eth0
  // is chosen, not eth1.
  const char* routes =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth1\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
      "eth0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  EXPECT_EQ(DefaultRouteInterface(routes), "eth0");
  // A header with no route rows gives an empty name.
  EXPECT_EQ(DefaultRouteInterface("Iface\tDestination\n"), "");
  // Formats that already show seconds, through %S or %r, are kept; any other format is replaced by
  // %H:%M:%S.
  EXPECT_EQ(TimeFormatWithSeconds("%I:%M:%S %p"), "%I:%M:%S %p");
  EXPECT_EQ(TimeFormatWithSeconds("%r"), "%r");
  EXPECT_EQ(TimeFormatWithSeconds("%H.%M"), "%H:%M:%S");
  // The value is a colon-separated list; a known desktop anywhere in it is returned lowercased, an
  // unknown one gives an empty string.
  EXPECT_EQ(CurrentDesktop("ubuntu:GNOME"), "gnome");
  EXPECT_EQ(CurrentDesktop("KDE"), "kde");
  EXPECT_EQ(CurrentDesktop("XFCE"), "xfce");
  EXPECT_EQ(CurrentDesktop("sway"), "");
}

TEST(CdDrive, MountTableAndDriveTable) {
  // Text in the mountinfo layout: the fifth field is the mount point, and after the "-" come the
  // filesystem type and the source device.
  const char* mounts =
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 22 11:0 / /media/my\\040cd ro,nosuid shared:5 - iso9660 /dev/sr0 ro\n"
      "41 22 0:50 / /media/other rw - tmpfs tmpfs rw\n";
  // The \040 escape in the mount point is decoded to a space before comparing.
  EXPECT_EQ(MountedDevice(mounts, "/media/my cd"), "/dev/sr0");
  EXPECT_EQ(MountedDevice(mounts, "/media/other"), "tmpfs");
  // Only an exact mount point matches; a parent folder of one gives nothing.
  EXPECT_EQ(MountedDevice(mounts, "/media"), "");
  setenv("LUMENFORGE_DRIVE_E", "/media/my cd", 1);
  setenv("LUMENFORGE_DRIVE_F", "/media/other", 1);
  const auto isCd = [](const std::string& device) { return device == "/dev/sr0"; };
  // E's folder is mounted from /dev/sr0, which the predicate accepts as a CD.
  EXPECT_EQ(CdDeviceOfDrive('E', mounts, isCd), "/dev/sr0");
  // F is mounted, but its source is rejected by the predicate, so it is no CD drive.
  EXPECT_EQ(CdDeviceOfDrive('F', mounts, isCd), "");
  // G has no mapping at all.
  EXPECT_EQ(CdDeviceOfDrive('G', mounts, isCd), "");
  unsetenv("LUMENFORGE_DRIVE_E");
  unsetenv("LUMENFORGE_DRIVE_F");
}

TEST(Spawn, ChildEnvironmentDropsWhatThePlayerSetForItself) {
  setenv("QT_ADDED_LATER", "1", 1);
  // Saved so the test can check the child's value and restore it afterwards.
  const std::string before = getenv("LD_LIBRARY_PATH") ? getenv("LD_LIBRARY_PATH") : "";
  setenv("LD_LIBRARY_PATH", "/player/libs", 1);
  setenv("LF_USER_SETTING", "kept", 1);
  const auto env = lf::platform::ChildEnvironment();
  const auto has = [&](const std::string& entry) { return std::find(env.begin(), env.end(), entry) != env.end(); };
  EXPECT_FALSE(has("QT_ADDED_LATER=1"));
  EXPECT_FALSE(has("LD_LIBRARY_PATH=/player/libs"));
  // The child sees the value LD_LIBRARY_PATH had before this test changed it, and no entry at all
  // when it was unset.
  EXPECT_EQ(has("LD_LIBRARY_PATH=" + before), !before.empty());
  EXPECT_TRUE(has("LF_USER_SETTING=kept"));
  unsetenv("QT_ADDED_LATER");
  // Puts LD_LIBRARY_PATH back as it was, unset again if it had no value.
  before.empty() ? unsetenv("LD_LIBRARY_PATH") : setenv("LD_LIBRARY_PATH", before.c_str(), 1);
}

TEST(Spawn, ExecFailureIsReportedAndNothingIsLeft) {
  try {
    // A failed exec surfaces as a SpawnError in the parent, carrying the system's error text.
    lf::platform::Spawn({"/nonexistent/program", {}, "", lf::platform::SpawnPriority::kNormal});
    FAIL() << "started";
  } catch (const lf::platform::SpawnError& e) {
    EXPECT_STREQ(e.what(), "Cannot run /nonexistent/program: No such file or directory");
  }
  const auto child = lf::platform::Spawn({"/bin/sh", {"sh", "-c", "exit 3"}, "", lf::platform::SpawnPriority::kIdle});
  // Waits up to 5000 ms for the child's exit through its pidfd.
  EXPECT_TRUE(lf::platform::PidfdEnded(child.pidfd, 5000));
  EXPECT_TRUE(lf::platform::ReapIfEnded(child));
  // Signal 0 only probes for the process; after the reap there is none left to reach.
  EXPECT_FALSE(lf::platform::SignalPidfd(child.pidfd, 0)) << "an ended child is never signalled";
  // The pidfd belongs to the caller, who must close it.
  close(child.pidfd);
}

// logind on a private bus, mocked; the machine's own bus is never touched.
class MockLogind : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips instead of failing where the tools are absent.
    if (access("/usr/bin/dbus-daemon", X_OK) != 0 || system("/usr/bin/python3 -c 'import dbusmock' 2>/dev/null") != 0)
      GTEST_SKIP() << "dbus-daemon or python3-dbusmock is missing (scripts/setup.sh installs them)";
    // One folder per process id, so concurrent runs get separate buses.
    dir_ = std::filesystem::path("/tmp") / ("logind_mock_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const std::string address = "unix:path=" + (dir_ / "bus").string();
    // Starts a dbus-daemon on a socket in the folder and records its pid, waits up to 100 × 0.05 s
    // for the socket, starts the logind mock on that bus as the system bus with its calls logged,
    // then waits up to 200 × 0.05 s until the log exists and login1 answers introspection.
    const std::string start =
        "cd '" + dir_.string() + "' && (XDG_RUNTIME_DIR='" + dir_.string() +
        "' dbus-daemon --session --nofork --address=" + address +
        " & echo $! > daemon.pid) && for i in $(seq 100); do [ -S bus ] && break; sleep 0.05; done && "
        "(DBUS_SYSTEM_BUS_ADDRESS=" +
        address +
        " /usr/bin/python3 -m dbusmock --system --template logind -l calls.log "
        ">/dev/null 2>&1 & echo $! > mock.pid) && for i in $(seq 200); do [ -e calls.log ] && "
        "DBUS_SYSTEM_BUS_ADDRESS=" +
        address +
        " gdbus introspect --system -d org.freedesktop.login1 "
        "-o /org/freedesktop/login1 >/dev/null 2>&1 && break; sleep 0.05; done";
    ASSERT_EQ(system(start.c_str()), 0);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    // The session bus points at a socket that does not exist, so no call can reach a real session.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  }
  void TearDown() override {
    // dir_ is still empty when SetUp skipped, so there is nothing to stop.
    if (dir_.empty()) return;
    // The daemon removes its socket as it ends: the folder goes once both have ended (a minute at
    // most), and a file that vanishes meanwhile is no failure.
    std::vector<int> ending;
    for (const char* file : {"mock.pid", "daemon.pid"}) {
      pid_t pid = 0;
      if (!(std::ifstream(dir_ / file) >> pid) || pid <= 0) continue;
      const int pidfd = lf::platform::OpenPidfd(pid);
      // A pidfd is kept only if SIGTERM was delivered; otherwise it is closed at once.
      if (pidfd >= 0 && lf::platform::SignalPidfd(pidfd, SIGTERM))
        ending.push_back(pidfd);
      else if (pidfd >= 0)
        ::close(pidfd);
    }
    for (int pidfd : ending) {
      // Waits up to 60000 ms for each process to end.
      lf::platform::PidfdEnded(pidfd, 60000);
      ::close(pidfd);
    }
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Calls() {
    std::ifstream in(dir_ / "calls.log");
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  std::filesystem::path dir_;
};

TEST_F(MockLogind, PowerGoesToLogind) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  // The calls go through Qt, so a QCoreApplication must exist first.
  QCoreApplication app(argc, argv);
  LogindPower(PowerAction::kShutdown);
  LogindPower(PowerAction::kRestart);
  // Logoff terminates the session named by XDG_SESSION_ID, here c7.
  setenv("XDG_SESSION_ID", "c7", 1);
  LogindPower(PowerAction::kLogoff);
  unsetenv("XDG_SESSION_ID");
  // The mock writes its log after it has answered.
  std::string calls;
  // TerminateSession is the last call, so once it is logged the earlier two are there as well.
  lf::testing::Eventually([&] {
    calls = Calls();
    return calls.find("TerminateSession") != std::string::npos;
  });
  EXPECT_NE(calls.find("PowerOff True"), std::string::npos) << calls;
  EXPECT_NE(calls.find("Reboot True"), std::string::npos) << calls;
  EXPECT_NE(calls.find("TerminateSession \"c7\""), std::string::npos) << calls;
}

}  // namespace
