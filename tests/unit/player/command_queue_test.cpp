// fscommands reach C++ in order, after the helper is settled, and never inside a wait
// for the page; a command that turns the event loop lets the next ones run inside it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player/command_queue.h"

namespace {

using lf::player::CommandQueue;

struct Harness {
  std::vector<std::string> delivered;
  std::vector<std::pair<int, std::function<void()>>> posted;
  bool settled = false;
  bool gaveUp = false;
  // A command named "waits" turns the event loop while it runs, as a box or a transfer does.
  CommandQueue queue{{[this](const std::string& c, const std::string& a) {
                        delivered.push_back(c + "(" + a + ")");
                        if (c != "waits") return;
                        Turn();
                        delivered.push_back("end of waits");
                      },
                      [this](int ms, std::function<void()> task) { posted.emplace_back(ms, std::move(task)); },
                      [this] { return settled; },
                      [this] {
                        gaveUp = true;
                        settled = true;
                      }},
                     5000};

  // Runs what was posted so far, as the event loop would.
  void Turn() {
    auto tasks = std::move(posted);
    posted.clear();
    for (auto& [ms, task] : tasks) task();
  }
};

TEST(CommandQueue, CommandsWaitForTheHelperThenArriveInOrder) {
  Harness h;
  h.queue.Push("a", "1");
  h.queue.Push("b", "2");
  ASSERT_EQ(h.posted.size(), 2u);
  EXPECT_EQ(h.posted[0].first, 5000);
  h.queue.Flush();
  EXPECT_TRUE(h.delivered.empty()) << "nothing before the helper is settled";
  h.settled = true;
  h.queue.Flush();
  EXPECT_EQ(h.delivered, (std::vector<std::string>{"a(1)", "b(2)"}));
  h.Turn();
  EXPECT_FALSE(h.gaveUp);
  EXPECT_EQ(h.delivered.size(), 2u);
}

TEST(CommandQueue, AHelperThatNeverComesReleasesTheCommands) {
  Harness h;
  h.queue.Push("a", "");
  h.Turn();
  EXPECT_TRUE(h.gaveUp);
  EXPECT_EQ(h.delivered, std::vector<std::string>{"a()"});
}

TEST(CommandQueue, CommandsArrivingDuringAWaitRunAfterItNotInsideIt) {
  Harness h;
  h.settled = true;
  {
    CommandQueue::WaitScope outer(h.queue);
    {
      CommandQueue::WaitScope inner(h.queue);
      h.queue.Push("during", "");
      h.Turn();
    }
    h.Turn();
    EXPECT_TRUE(h.delivered.empty());
  }
  h.Turn();
  EXPECT_EQ(h.delivered, std::vector<std::string>{"during()"});
}

TEST(CommandQueue, ACommandThatWaitsLetsTheNextOnesOfItsFrameRunInsideIt) {
  Harness h;
  h.settled = true;
  for (const char* c : {"a", "waits", "b", "c"}) h.queue.Push(c, "");
  h.Turn();
  EXPECT_EQ(h.delivered, (std::vector<std::string>{"a()", "waits()", "b()", "c()", "end of waits"}));
}

}  // namespace
