#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <optional>

#include "bridge/arguments.h"
#include "bridge/variable_snapshot.h"
#include "families/headless_bridge.h"
#include "player/headless_player.h"
#include "unit/bridge/bridge_fixture.h"

using lf::bridge::VariablesNamedIn;
using Names = std::vector<std::string>;

TEST(VariablesNamedIn, NamesEveryVariableAnArgumentCouldRead) {
  struct Case {
    std::string args;
    Names names;
  };
  for (const Case& c : {
           Case{"a,b,c", {"a", "b", "c"}}, Case{"a, b,a", {"a", " b"}}, Case{R"("lit",x)", {"x"}},
           Case{R"("Hello "&name&"!",r)", {"name", "r"}},
           Case{R"("a & b")", {"\"a", "b\""}},  // neither part is a literal
           Case{R"("fish@AMP@chips")", {}}, Case{"", {}},
           Case{R"(& &,"x"&&y)", {"& &", "y"}},  // a field without a quote is a name as written
       }) {
    EXPECT_EQ(VariablesNamedIn(c.args), c.names) << c.args;
  }
}

TEST(VariablesNamedIn, LeavesTheArgumentCounterAlone) {
  lf::bridge::SetArgumentCounter(lf::bridge::kNoArgumentTaken);
  VariablesNamedIn(R"(a,b,"x"&c,d)");
  EXPECT_EQ(lf::bridge::ArgumentCounter(), lf::bridge::kNoArgumentTaken);
}

// The snapshot a command reads its arguments from: taken in one go, dropped when the command
// changes the movie or lets the event loop run.
namespace {

class CountingPlayer : public lf::player::HeadlessPlayer {
 public:
  std::vector<std::optional<std::string>> GetVariables(const std::vector<std::string>& names) override {
    ++batches;
    return HeadlessPlayer::GetVariables(names);
  }
  std::string GetVariable(const std::string& name) override {
    ++singleReads;
    return HeadlessPlayer::GetVariable(name);
  }
  int batches = 0;
  int singleReads = 0;
};

}  // namespace

TEST(SnapshotPlayer, ReadsAheadOnceAndNeverServesStaleValues) {
  struct Case {
    const char* what;
    std::function<void(lf::bridge::SnapshotPlayer&, CountingPlayer&)> between;
    std::string expected;  // the second read of "v"
    int singleReads;       // reads that went past the snapshot
  };
  const Case cases[] = {
      {"nothing happens: both reads from the snapshot", [](auto&, auto& movie) { movie.Define("v", "new"); }, "old", 0},
      {"the command writes a variable", [](auto& snap, auto&) { snap.SetVariable("v", "written"); }, "written", 1},
      {"the command moves the movie",
       [](auto& snap, auto& movie) {
         movie.Define("v", "moved");
         snap.GotoFrame(3);
       },
       "moved", 1},
      {"the event loop ran (a dialog, a fade, a wait)",
       [](auto& snap, auto& movie) {
         movie.Define("v", "changed meanwhile");
         snap.Drop();
       },
       "changed meanwhile", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingPlayer movie;
    movie.Define("v", "old");
    lf::bridge::SnapshotPlayer snapshot(movie);
    snapshot.Take({"v", "missing"});
    EXPECT_EQ(movie.batches, 1);
    movie.singleReads = 0;  // the batch itself reads one by one in a memory player
    EXPECT_EQ(snapshot.GetVariable("v"), "old");
    EXPECT_THROW(snapshot.GetVariable("missing"), lf::services::VariableError);
    c.between(snapshot, movie);
    EXPECT_EQ(snapshot.GetVariable("v"), c.expected);
    EXPECT_EQ(movie.singleReads, c.singleReads);
  }
}

using lf::bridge::testing::BridgeTest;

TEST_F(BridgeTest, ACommandThatWaitsReadsTheValueAfterTheWait) {
  Define({{"score", "1"}});
  std::vector<std::string> seen;
  table.Register("readwaitread", [&](lf::bridge::CommandContext& ctx) {
    seen.push_back(ctx.Value(1));
    player.Define("score", "2");  // the movie goes on while the command waits
    ctx.Loop().Wait(10);
    seen.push_back(ctx.Value(1));
  });
  Call("lumenforge.readwaitread", "score");
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
}

TEST(SnapshotPlayer, AnyEventLoopInsideACommandDropsTheSnapshot) {
  int argc = 1;
  char name[] = "unit_bridge";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  lf::families::HeadlessHost host;
  lf::families::HeadlessBridge headless(host, host);
  headless.player.Define("score", "1");
  std::vector<std::string> seen;
  headless.wiring.Table().Register("readspinread", [&](lf::bridge::CommandContext& ctx) {
    seen.push_back(ctx.Value(1));
    // A family's own wait, not through the context: the movie goes on meanwhile.
    QTimer::singleShot(0, [&] { headless.player.Define("score", "2"); });
    headless.loop.Wait(20);
    seen.push_back(ctx.Value(1));
  });
  headless.wiring.Bridge().OnCommand("lumenforge.readspinread", "score");
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
}
