// Dispatch cost of a typical command and the cost of reading every field of a long argument
// string.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/arguments.h"
#include "bridge/bridge.h"
#include "bridge/command_context.h"
#include "bridge/command_table.h"
#include "families/headless_bridge.h"
#include "player/headless_player.h"

namespace {

// Four value arguments (variables and an expression) and a result: the shape of most commands.
void BM_DispatchFiveArguments(benchmark::State& state) {
  lf::families::HeadlessHost host;
  lf::families::HeadlessBridge headless(host, host);
  lf::bridge::CommandTable& table = headless.wiring.Table();
  table.Register("benchjoin", [](lf::bridge::CommandContext& ctx) {
    std::string joined = ctx.Value(1) + ctx.Value(2) + ctx.Value(3) + ctx.Value(4);
    ctx.SetResult(5, joined);
  });
  lf::player::HeadlessPlayer& player = headless.player;
  player.Define("host", "example.org");
  player.Define("port", "21");
  player.Define("user", "anonymous");
  player.Define("folder", "pub");
  lf::bridge::Bridge& bridge = headless.wiring.Bridge();
  const std::string command = "lumenforge.BenchJoin";
  const std::string args = "host,port,\"ftp://\"&user&\"@\"&host,folder,_root.result";
  for (auto _ : state) {
    bridge.OnCommand(command, args);
    player.ClearEvents();
  }
  if (player.Lookup("result") != "example.org21ftp://anonymous@example.orgpub") {
    state.SkipWithError("the command did not write the expected result");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchFiveArguments);

std::string FieldsText(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) text += ',';
    text += "field" + std::to_string(i);
  }
  return text;
}

// What a command reading arguments 1..n does: one splitter, n fields.
void BM_ArgumentFieldsFullScan(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string text = FieldsText(count);
  for (auto _ : state) {
    lf::bridge::FieldSplitter fields(text, ',');
    for (int n = 1; n <= count; ++n) benchmark::DoNotOptimize(fields.Field(n));
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_ArgumentFieldsFullScan)->RangeMultiplier(2)->Range(100, 1600)->Complexity(benchmark::oN);

// For comparison: the one-shot GetField asked for every field scans from the start each time.
void BM_GetFieldOneShotFullScan(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string text = FieldsText(count);
  for (auto _ : state) {
    for (int n = 1; n <= count; ++n) benchmark::DoNotOptimize(lf::bridge::GetField(text, ',', n));
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_GetFieldOneShotFullScan)->RangeMultiplier(2)->Range(100, 1600)->Complexity(benchmark::oNSquared);

}  // namespace
