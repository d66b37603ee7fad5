// The external processes commands through the console, with shell children that report on
// themselves. Every child carries a marker in its environment; whatever is left is ended by pid.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "eventually.h"
#include "sandbox.h"

namespace {

using namespace lf::testing;
namespace fs = std::filesystem;

// The pid of this test run makes the marker unique to it, so children of other runs are never
// matched or killed.
const std::string kMarker = "LF_PROCESS_TEST=" + std::to_string(getpid());

// Scans numeric /proc entries other than this process. It keeps those whose environment holds the
// marker as a whole entry, followed by the separating zero byte or at the very end, so a longer
// pid with the same leading digits does not match. Zombies, state Z in stat, have already ended
// and are skipped.
std::vector<int> MarkedProcesses() {
  std::vector<int> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == getpid()) continue;
    const std::string environment = ReadFile(entry.path() / "environ");
    if (environment.find(kMarker + '\0') == std::string::npos && !environment.ends_with(kMarker)) continue;
    if (ReadFile(entry.path() / "stat").find(") Z ") != std::string::npos) continue;  // ended
    pids.push_back(std::stoi(name));
  }
  return pids;
}

// Gives children that are ending time to end, then ends every process still carrying the marker;
// returns how many there were.
int EndLeftovers() {
  std::vector<int> pids;
  // Polls until no marked process is left or Eventually stops waiting. Each one still left is
  // reported with its command line and killed, and the count lets the destructor demand zero.
  lf::testing::Eventually([&] {
    pids = MarkedProcesses();
    return pids.empty();
  });
  for (int pid : pids) {
    ADD_FAILURE() << "left running: " << ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    kill(pid, SIGKILL);
  }
  return static_cast<int>(pids.size());
}

// A child that writes what it sees into report/<first argument>: its pid, working folder,
// nice value, arguments, marker and the descriptors it holds.
class ProcessSandbox : public Sandbox {
 public:
  ProcessSandbox() {
    // The value equals the pid in kMarker, so children carrying this variable are the ones
    // MarkedProcesses finds.
    Setenv("LF_PROCESS_TEST", std::to_string(getpid()));
    fs::create_directories(Root() / "report");
    fs::create_directories(Work() / "sub dir");
    // The child writes to a .tmp file and renames it, so Report, which waits only for the final
    // name, never reads a half-written report. The nice value is field 19 of /proc/$$/stat. exec
    // sleep keeps the reported pid alive for as many seconds as the second argument gives.
    WriteFile(Script(),
              "#!/bin/sh\n"
              "out=\"" +
                  (Root() / "report").string() +
                  "/$1\"\n"
                  "{ echo \"pid $$\"; echo \"cwd $(pwd)\"; echo \"nice $(cut -d' ' -f19 /proc/$$/stat)\";\n"
                  "  for a in \"$@\"; do echo \"arg $a\"; done\n"
                  "  echo \"qt ${QT_ADDED_BY_TEST:-none}\"\n"
                  "  echo \"movie ${SET_BY_MOVIE:-none}\"\n"
                  "} > \"$out.tmp\"\n"
                  "mv \"$out.tmp\" \"$out\"\n"
                  "exec sleep \"${2:-0}\"\n");
    // owner_all includes execute permission.
    fs::permissions(Script(), fs::perms::owner_all);
  }
  ~ProcessSandbox() {
    EndKeptProjector();  // the projector of player mode carries the marker too, by design
    EXPECT_EQ(EndLeftovers(), 0) << "children were left running";
  }
  fs::path Script() const { return Root() / "child.sh"; }
  std::string Report(const std::string& name) const {
    lf::testing::Eventually([&] { return fs::exists(Root() / "report" / name); });
    return ReadFile(Root() / "report" / name);
  }
};

// exec_adv's ten arguments; `rest` is the application name through the show code.
std::string Adv(const std::string& rest, const std::string& geometry = R"("t","10","20","30","40")") {
  return Call("exec_adv", geometry + "," + rest);
}

// The last value the run wrote into `name`.
std::string LastWritten(const std::vector<std::string>& lines, const std::string& name) {
  // A later write replaces an earlier one; a name never written gives an empty string.
  std::string value;
  for (const std::string& line : lines) {
    if (const auto written = Written(line); written && written->first == name) value = written->second;
  }
  return value;
}

TEST(Processes, ChildSeesItsArgumentsFolderPriorityAndOnlyStdio) {
  ProcessSandbox box;
  const std::string script = box.Script().string();
  // Inside the command line, "a b" stays one argument and c\"d keeps its quote. With an empty
  // application name, the command line's first word, sh, is what runs.
  const auto lines = box.Run({
      Adv("\"\",\"sh " + script + " one 0 \"a b\" c\\\"d\",\"sub dir\",\"1\",\"1\""),
      Call("exec_adv_lastid", "id"),
      Adv("\"\",\"sh -c \"ls /proc/self/fd > " + (box.Root() / "report/fds").string() + "\"\",\"\",\"1\",\"1\""),
      R"({"wait":{"ms":300}})",
  });
  const std::string report = box.Report("one");
  // The id from exec_adv_lastid must equal the pid the child reports as $$.
  EXPECT_NE(report.find("pid " + LastWritten(lines, "id") + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("cwd " + (box.Work() / "sub dir").string() + "\n"), std::string::npos) << report;
  // Priority 1 shows as nice 19.
  EXPECT_NE(report.find("nice 19\n"), std::string::npos) << report;
  EXPECT_NE(report.find("arg one\narg 0\narg a b\narg c\"d\n"), std::string::npos) << report;
  EXPECT_EQ(box.Report("fds"), "0\n1\n2\n3\n") << "stdio and the folder ls reads, nothing of the player's";
}

TEST(Processes, ChildrenGetWhatTheMovieSetInTheEnvironment) {
  ProcessSandbox box;
  const std::string script = box.Script().string();
  box.Run({
      Call("setenvvar", "\"SET_BY_MOVIE\",\"hello there\""),
      Adv("\"\",\"sh " + script + " env\",\"\",\"1\",\"1\""),
  });
  // A variable set through setenvvar reaches children started afterwards.
  EXPECT_NE(box.Report("env").find("movie hello there\n"), std::string::npos) << box.Report("env");
}

TEST(Processes, CodesPersistAndAnUnknownCodeKeepsTheLast) {
  ProcessSandbox box;
  const std::string script = box.Script().string();
  // Priority 9 is unknown, so the second child keeps the 19 of priority 1. The third names /bin/sh
  // as application, so its command line's first word is not run and sh gets the script and third.
  // Priority 2 gives nice 0, and an empty folder means Work().
  box.Run({
      Adv("\"\",\"sh " + script + " first\",\"\",\"1\",\"4\""),
      Adv("\"\",\"sh " + script + " second\",\"\",\"9\",\"5\""),
      Adv("\"/bin/sh\",\"ignored " + script + " third\",\"\",\"2\",\"5\""),
  });
  EXPECT_NE(box.Report("first").find("nice 19\n"), std::string::npos);
  EXPECT_NE(box.Report("second").find("nice 19\n"), std::string::npos) << "priority 9 keeps idle";
  EXPECT_NE(box.Report("third").find("nice 0\n"), std::string::npos) << "the application name runs, priority 2";
  EXPECT_NE(box.Report("third").find("cwd " + box.Work().string() + "\n"), std::string::npos);
}

TEST(Processes, CloseForcesKillAsksAndTheIdStays) {
  ProcessSandbox box;
  const std::string script = box.Script().string();
  const std::string trapper = (box.Root() / "trap.sh").string();
  // trap '' TERM makes the shell ignore SIGTERM, so only a forced kill ends it; its error output
  // is discarded.
  WriteFile(trapper, "trap '' TERM\nexec 2>/dev/null\nwhile :; do sleep 0.05; done\n");
  // kill only asks, so the trapped child survives and lastid stays non-zero; the first close
  // forces it down and the second finds nothing. The later sleeping child does end on kill, so the
  // close after it finds no process too, two such errors in all.
  const auto lines = box.Run({
      Adv("\"\",\"sh " + trapper + "\",\"\",\"4\",\"4\""),
      R"({"wait":{"ms":300}})",  // until the trap is set
      Call("exec_adv_kill", ""),
      R"({"wait":{"ms":200}})",
      Call("exec_adv_lastid", "ignoring"),
      Call("exec_adv_close", ""),
      R"({"wait":{"ms":200}})",
      Call("exec_adv_close", ""),
      Call("exec_adv_lastid", "closed"),
      Adv("\"\",\"sh " + script + " asked 30\",\"\",\"4\",\"4\""),
      R"({"wait":{"ms":300}})",
      Call("exec_adv_kill", ""),
      R"({"wait":{"ms":300}})",
      Call("exec_adv_close", ""),
  });
  EXPECT_NE(LastWritten(lines, "ignoring"), "0");
  EXPECT_EQ(LastWritten(lines, "ignoring"), LastWritten(lines, "closed")) << "the id stays after close";
  const std::string noProcess = Error("exec_adv_close", "", "No such process (No arguments given.)");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), noProcess), 2) << "a second close, and a close after kill ended it";
  // No /proc entry for the closed pid means it was reaped as well, not left as a zombie.
  EXPECT_FALSE(fs::exists("/proc/" + LastWritten(lines, "closed"))) << "reaped";
}

TEST(Processes, NothingRunningAndFailedStarts) {
  ProcessSandbox box;
  const std::string notRunning = "Process is not running (No arguments given.)";
  auto error = [](const std::string& word, const std::string& args, const std::string& text) {
    // The expected event rebuilds the handler's text with CR separators around the command, its
    // arguments and frame 1.
    return R"({"event":"error","text":)" +
           Json("Lumenforge Error Handler\r\rFSCommand: lumenforge." + word + "\rParameter(s): " + args +
                "\rFrame Number: 1\rLUX error: " + text + "\r\rPress IGNORE to continue, or ABORT to end program.") +
           "}";
  };
  // The 1x in badTop fails integer conversion before anything starts, so lastid stays 0. The other
  // two fail at start, and the messages name the program and, when one is given, the folder.
  const std::string badTop = R"("t","1x","20","30","40","","sh -c true","","1","1")";
  const std::string missing = R"("t","1","2","3","4","","no-such-program-here","","1","1")";
  const std::string badFolder = R"("t","1","2","3","4","","/bin/sh -c true","nowhere","1","1")";
  box.RunCases({
      {"close and kill before any start",
       {Call("exec_adv_close", ""), Call("exec_adv_kill", ""), Call("exec_adv_lastid", "id")},
       {error("exec_adv_close", "", notRunning), Done("exec_adv_close"), error("exec_adv_kill", "", notRunning),
        Done("exec_adv_kill"), Set("id", "0"), Done("exec_adv_lastid")}},
      {"a conversion error starts nothing",
       {Call("exec_adv", badTop), Call("exec_adv_lastid", "id")},
       {error("exec_adv", badTop, Lux("'1x' is not a valid integer value")), Done("exec_adv"), Set("id", "0"),
        Done("exec_adv_lastid")}},
      {"a program that is not found, a working folder that does not exist",
       {Call("exec_adv", missing), Call("exec_adv", badFolder), Call("exec_adv_close", "")},
       {error("exec_adv", missing, Lux("Cannot run no-such-program-here: No such file or directory")), Done("exec_adv"),
        error("exec_adv", badFolder, Lux("Cannot run /bin/sh in nowhere: No such file or directory")), Done("exec_adv"),
        error("exec_adv_close", "", notRunning), Done("exec_adv_close")}},
  });
}

TEST(Processes, KillById) {
  ProcessSandbox box;
  const std::string script = box.Script().string();
  const std::string trapper = (box.Root() / "trap.sh").string();
  WriteFile(trapper, "trap '' TERM\nexec 2>/dev/null\nwhile :; do sleep 0.05; done\n");
  const auto lines = box.Run({
      Adv("\"\",\"sh " + script + " polite 30\",\"\",\"4\",\"4\""),
      R"({"wait":{"ms":300}})",
      Call("exec_adv_lastid", "polite"),
      Call("exec_adv_killbyid", "polite,\"5000\""),
      Adv("\"\",\"sh " + trapper + "\",\"\",\"4\",\"4\""),
      Call("exec_adv_lastid", "stubborn"),
      Call("exec_adv_killbyid", "stubborn,\"0\""),
      Call("exec_adv_killbyid", "\"0\",\"0\""),
      Call("exec_adv_killbyid", "\"-1\",\"0\""),
      Call("exec_adv_killbyid", "\"x\",\"0\""),
      R"({"wait":{"ms":200}})",
      Call("exec_adv_close", ""),
  });
  for (const char* name : {"polite", "stubborn"}) {
    // Both children are gone from /proc, the one ignoring TERM included.
    EXPECT_FALSE(fs::exists("/proc/" + LastWritten(lines, name))) << name;
  }
  // Of the ids 0, -1 and x, only x fails integer conversion, and at least one call reports that no
  // such process exists.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("is not a valid integer value") != l.npos; }),
            1);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("No such process") != l.npos; }),
            lines.end());
}

TEST(Processes, ExecOpensThroughXdgOpenWithOneArgument) {
  ProcessSandbox box;
  const fs::path bin = box.Root() / "bin";
  // A script named xdg-open, put first on PATH below, records its argument count and arguments in
  // report/open through the same .tmp rename.
  WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + (box.Root() / "report/open").string() +
                                  ".tmp\"\nmv \"" + (box.Root() / "report/open").string() + ".tmp\" \"" +
                                  (box.Root() / "report/open").string() + "\"\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string path = getenv("PATH");
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  // The drive C path maps into the sandbox's DriveC folder with forward slashes, and -x y.txt
  // stays inside the single argument.
  box.RunCases({{"a path", {Call("exec", "\"c:\\docs\\-x y.txt\"")}, {Done("exec")}}});
  EXPECT_EQ(box.Report("open"), "1\n" + (box.DriveC() / "docs/-x y.txt").string() + "\n");
  // The old report is removed so the next Report waits for the new one.
  fs::remove(box.Root() / "report/open");
  box.RunCases({{"an address", {Call("exec", "\"https://example.invalid/a?b\"")}, {Done("exec")}}});
  EXPECT_EQ(box.Report("open"), "1\nhttps://example.invalid/a?b\n");
  // EXPECT failures do not stop the test, so PATH is restored here in every case.
  setenv("PATH", path.c_str(), 1);
}

}  // namespace
