#include "player/engine_settings.h"

#include <filesystem>
#include <system_error>

namespace lf::player {

namespace {
struct Switch {
  std::string_view name;
  std::string_view value;
};

const Switch kPlayerSwitches[] = {
    // The runtime is a 14 MB WebAssembly module that calls thousands of its functions once while
    // it starts. Compiling each function when it is first called, instead of all of them up
    // front, and a ten times larger budget before the optimising compiler takes a function over
    // (so that only the functions that really run hot get it) start the movie about 200 ms
    // sooner and with 50 MB less on two cores, at the same steady speed.
    {"--js-flags", "--wasm-lazy-compilation,--wasm-tiering-budget=18000000"},
    // Sound is played by a thread of the player instead of a process of its own: 20 MB less.
    {"--disable-features", "AudioServiceOutOfProcess"},
};

bool GivesSwitch(std::string_view switches, std::string_view name) {
  for (size_t at = switches.find(name); at != std::string_view::npos; at = switches.find(name, at + 1)) {
    const bool startsWord = at == 0 || switches[at - 1] == ' ';
    const size_t end = at + name.size();
    const bool endsName = end == switches.size() || switches[end] == '=' || switches[end] == ' ';
    if (startsWord && endsName) return true;
  }
  return false;
}
}  // namespace

bool HasHardwareGraphics(const std::string& driFolder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(driFolder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

std::string EngineSwitches(std::string_view userSwitches) {
  std::string switches;
  for (const Switch& ours : kPlayerSwitches) {
    if (GivesSwitch(userSwitches, ours.name)) continue;
    switches.append(ours.name).append("=").append(ours.value).append(" ");
  }
  if (userSwitches.empty() && !switches.empty()) switches.pop_back();
  return switches.append(userSwitches);
}

}  // namespace lf::player
