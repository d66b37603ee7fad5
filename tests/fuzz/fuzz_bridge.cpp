// Fuzzes the argument model and dispatch: the input is a command name, an argument string and
// movie variables; every bridge command runs on them, and the pieces are checked against each
// other.
//
// Input: first byte = switches; then lines: command name, argument string, name=value...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/arguments.h"
#include "bridge/bridge.h"
#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "families/headless_bridge.h"
#include "player/headless_player.h"

namespace {

using namespace lf::bridge;

class FuzzHost : public BridgeHost, public lf::services::Dialogs {
 public:
  lf::services::ErrorBoxAnswer ShowErrorBox(const std::string& text) override {
    if (text.rfind("Lumenforge Error Handler\r\r", 0) != 0) __builtin_trap();
    return abort ? lf::services::ErrorBoxAnswer::kAbort : lf::services::ErrorBoxAnswer::kIgnore;
  }
  void ShowMessage(const std::string&) override {}
  lf::services::DialogAnswer ShowDialog(const lf::services::DialogRequest& r) override { return {r.defaultButton, ""}; }
  void RequestTerminate() override {}
  std::vector<std::string> CommandLine() const override { return {"/usr/bin/movie", "/S", "x"}; }
  void ReportDisplayRequired(const std::string&) override {}
  bool abort = false;
};

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  FieldSplitter splitter(text, '\n');
  for (int i = 1; i <= splitter.Count(); ++i) lines.push_back(splitter.Peek(i));
  return lines;
}

void CheckFields(std::string_view text, char separator) {
  FieldSplitter splitter(text, separator);
  for (int n = 0; n <= splitter.Count() + 1; ++n) {
    if (GetField(text, separator, n == 0 ? 1 : n) != splitter.Peek(n)) __builtin_trap();
    if (ArgumentCounter() != (n == 0 ? 1 : n)) __builtin_trap();
  }
}

void CheckConversions(std::string_view text) {
  static const NumberSeparators kSeparators[] = {{",", "."}, {".", ","}, {"", "."}, {"\xE2\x80\xAF", ","}};
  for (const auto& separators : kSeparators) LenientToInt(text, separators);  // must not throw
  try {
    StrictToInt(text);
  } catch (const ConversionError&) {
  }
}

// Families whose commands act on the machine (files, processes, the registry store, the network)
// are left out: fuzzing must not delete the files of the machine it runs on or start programs.
// The bridge's own commands and the window families act on the headless model only.
// lumenforge.shake is left out as well: it holds the program on purpose, up to seconds.
bool SafeToRun(const std::string& command) {
  static const std::set<std::string> kUnsafeWords = [] {
    static constexpr std::string_view kSafeFamilies[] = {"Bridge", "Window lifecycle", "Input filter and menus",
                                                         "Window and appearance", "Dialogs and prompts"};
    std::set<std::string> unsafe = {"shake"};
    for (const CommandFamily& family : CommandIndex()) {
      if (std::find(std::begin(kSafeFamilies), std::end(kSafeFamilies), family.name) != std::end(kSafeFamilies))
        continue;
      for (std::string_view word : family.words) unsafe.insert(AsciiLowerCase(word));
    }
    return unsafe;
  }();
  const std::string lower = AsciiLowerCase(command);
  if (lower.rfind(kCommandPrefix, 0) != 0) return true;  // not a command: the bridge ignores it
  return !kUnsafeWords.count(lower.substr(kCommandPrefix.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t switches = data[0];
  std::vector<std::string_view> lines = Lines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::string command(lines[0]);
  if (!SafeToRun(command)) return 0;
  const std::string args(lines.size() > 1 ? lines[1] : std::string_view());

  FuzzHost host;
  host.abort = switches & 1;
  lf::families::HeadlessBridge headless(host, host);
  lf::player::HeadlessPlayer& player = headless.player;
  for (size_t i = 2; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      player.DefineLabel(std::string(line), static_cast<int>(i));
    } else {
      player.Define(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
  }
  player.GotoFrame(switches >> 4);

  CommandTable& table = headless.wiring.Table();
  Bridge& bridge = headless.wiring.Bridge();
  bridge.SetNumberSeparators((switches & 2) ? NumberSeparators{".", ","} : NumberSeparators{",", "."});
  bridge.State().trapErrors = switches & 4;

  int depth = 0;
  table.Register("nest", [&](CommandContext& ctx) {
    ctx.Value(1);
    if (depth >= 3) return;
    const std::string nested = "lumenforge." + ctx.Name(2);
    if (!SafeToRun(nested)) return;
    ++depth;
    bridge.OnCommand(nested, std::string(ctx.Field(3)));
    --depth;
    ctx.StrictInt(4);
  });

  bridge.OnCommand(command, args);
  for (const std::string& word : table.Words()) {
    if (SafeToRun("lumenforge." + word)) bridge.OnCommand("LumenForge." + word, args);
  }
  if (ArgumentCounter() != kNoArgumentTaken) __builtin_trap();

  CheckFields(args, ',');
  CheckFields(args, '&');
  CheckConversions(args);
  try {
    EvaluateExpression(args, player);
  } catch (const lf::services::VariableError&) {
  }
  return 0;
}
