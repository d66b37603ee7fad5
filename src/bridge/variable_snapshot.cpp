/*
 * Wraps a PlayerControl so that one command's variable reads come from a single batch. Take fills
 * the map with one GetVariables call, and GetVariable answers from it before asking the player.
 * Every write, navigation, load or property setter clears the map through Drop before forwarding.
 * Getters and GetVariables pass straight through.
 */
#include "bridge/variable_snapshot.h"

namespace lf::bridge {

void SnapshotPlayer::Take(const std::vector<std::string>& names) {
  // The previous snapshot is cleared first, so a name missing from this call never answers with an
  // older command's value.
  snapshot_.clear();
  if (names.empty()) return;
  try {
    const auto values = player_.GetVariables(names);
    // Pairing stops at the shorter list. If the player returns fewer values than names, the
    // remaining names stay out of the map and GetVariable asks the player for them.
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) snapshot_.emplace(names[i], values[i]);
  } catch (const std::exception&) {
    snapshot_.clear();  // the command's own reads will report what is wrong
  }
}

std::string SnapshotPlayer::GetVariable(const std::string& name) {
  if (auto it = snapshot_.find(name); it != snapshot_.end()) {
    // A name the batch read but got no value for (an empty optional) throws VariableError here
    // without asking the player again.
    if (!it->second) throw services::VariableError();
    return *it->second;
  }
  return player_.GetVariable(name);
}

std::vector<std::optional<std::string>> SnapshotPlayer::GetVariables(const std::vector<std::string>& names) {
  return player_.GetVariables(names);
}

void SnapshotPlayer::SetVariable(const std::string& name, const std::string& value) {
  Drop();
  player_.SetVariable(name, value);
}

void SnapshotPlayer::Play() {
  Drop();
  player_.Play();
}

void SnapshotPlayer::GotoFrame(int frame) {
  Drop();
  player_.GotoFrame(frame);
}

void SnapshotPlayer::LoadMovie(int level, const std::string& url) {
  Drop();
  player_.LoadMovie(level, url);
}

void SnapshotPlayer::GoToLabel(const std::string& target, const std::string& label) {
  Drop();
  player_.GoToLabel(target, label);
}

void SnapshotPlayer::SetMovie(const std::string& path) {
  Drop();
  player_.SetMovie(path);
}

void SnapshotPlayer::SetLoop(bool loop) {
  Drop();
  player_.SetLoop(loop);
}

void SnapshotPlayer::SetScaleMode(int mode) {
  Drop();
  player_.SetScaleMode(mode);
}

void SnapshotPlayer::SetWMode(const std::string& mode) {
  Drop();
  player_.SetWMode(mode);
}

void SnapshotPlayer::SetMenu(bool fullMenu) {
  Drop();
  player_.SetMenu(fullMenu);
}

void SnapshotPlayer::SetBase(const std::string& base) {
  Drop();
  player_.SetBase(base);
}

void SnapshotPlayer::SetScale(const std::string& scale) {
  Drop();
  player_.SetScale(scale);
}

void SnapshotPlayer::SetBGColor(const std::string& color) {
  Drop();
  player_.SetBGColor(color);
}

void SnapshotPlayer::SetQuality(const std::string& quality) {
  Drop();
  player_.SetQuality(quality);
}

}  // namespace lf::bridge
