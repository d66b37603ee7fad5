/*
 * Keeps the headless player's state: variables and labels live in maps, and each property setter
 * stores its value. Every PlayerControl call appends a PlayerEvent to the record and then hands it
 * to the observer. Variable names go through MainTimelineName, so writes and reads under any of
 * its prefixes meet the same entry. The movie-side calls (Define, Undefine, Lookup, DefineLabel)
 * change state without recording. The PlayerControl calls record what they were asked even when
 * they change nothing.
 */
#include "player/headless_player.h"

#include <string_view>

namespace lf::player {

std::string_view MainTimelineName(std::string_view name) {
  // Only the first matching prefix is removed, and only when a name follows it: "_root._level0.x"
  // gives "_level0.x", while "_root." stays as it is.
  for (std::string_view prefix : {"_root.", "_level0.", "/:"}) {
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) return name.substr(prefix.size());
  }
  return name;
}

void HeadlessPlayer::Define(const std::string& name, const std::string& value) {
  // Replaces any existing value under the stripped name.
  variables_.insert_or_assign(std::string(MainTimelineName(name)), value);
}

void HeadlessPlayer::Undefine(const std::string& name) {
  // The transparent std::less<> comparator lets the string_view be looked up without building a
  // std::string.
  auto it = variables_.find(MainTimelineName(name));
  if (it != variables_.end()) variables_.erase(it);
}

std::optional<std::string> HeadlessPlayer::Lookup(const std::string& name) const {
  auto it = variables_.find(MainTimelineName(name));
  if (it == variables_.end()) return std::nullopt;
  return it->second;
}

void HeadlessPlayer::DefineLabel(const std::string& label, int frame) { labels_.insert_or_assign(label, frame); }

void HeadlessPlayer::Play() {
  playing_ = true;
  Record({PlayerEvent::Kind::kPlay, "", "", 0});
}

void HeadlessPlayer::GotoFrame(int frame) {
  // A negative frame leaves frame_ unchanged but is still recorded with its number.
  if (frame >= 0) frame_ = frame;
  Record({PlayerEvent::Kind::kGotoFrame, "", "", frame});
}

void HeadlessPlayer::LoadMovie(int level, const std::string& url) {
  Record({PlayerEvent::Kind::kLoadMovie, "", url, level});
}

void HeadlessPlayer::GoToLabel(const std::string& target, const std::string& label) {
  auto it = labels_.find(label);
  // The frame moves only for target "/" and a known label; any other call is only recorded.
  if (target == "/" && it != labels_.end()) frame_ = it->second;
  Record({PlayerEvent::Kind::kGotoLabel, target, label, 0});
}

void HeadlessPlayer::SetVariable(const std::string& name, const std::string& value) {
  // The value is stored under the stripped name, while the event keeps the name as given
  // ("_root.x" stays "_root.x").
  Define(name, value);
  Record({PlayerEvent::Kind::kSetVariable, name, value, 0});
}

std::string HeadlessPlayer::GetVariable(const std::string& name) {
  auto it = variables_.find(MainTimelineName(name));
  // Unlike Lookup, a missing variable throws instead of giving nothing.
  if (it == variables_.end()) throw services::VariableError();
  return it->second;
}

void HeadlessPlayer::SetMovie(const std::string& path) {
  movie_ = path;
  RecordProperty("Movie", path);
}

void HeadlessPlayer::SetLoop(bool loop) {
  loop_ = loop;
  RecordProperty("Loop", loop ? "true" : "false");
}

void HeadlessPlayer::SetScaleMode(int mode) {
  scaleMode_ = mode;
  RecordProperty("ScaleMode", std::to_string(mode));
}

void HeadlessPlayer::SetWMode(const std::string& mode) {
  wmode_ = mode;
  RecordProperty("WMode", mode);
}

void HeadlessPlayer::SetMenu(bool fullMenu) {
  menu_ = fullMenu;
  RecordProperty("Menu", fullMenu ? "true" : "false");
}

void HeadlessPlayer::SetBase(const std::string& base) {
  base_ = base;
  RecordProperty("Base", base);
}

void HeadlessPlayer::SetScale(const std::string& scale) {
  scale_ = scale;
  RecordProperty("Scale", scale);
}

void HeadlessPlayer::SetBGColor(const std::string& color) {
  bgColor_ = color;
  RecordProperty("BGColor", color);
}

void HeadlessPlayer::SetQuality(const std::string& quality) {
  quality_ = quality;
  // Recorded as "Quality2", the name of the matching getter.
  RecordProperty("Quality2", quality);
}

void HeadlessPlayer::Record(PlayerEvent event) {
  events_.push_back(event);
  // The observer gets its own copy: it may cause further events that move the record.
  if (observer_) observer_(event);
}

void HeadlessPlayer::RecordProperty(const char* name, std::string value) {
  Record({PlayerEvent::Kind::kProperty, name, std::move(value), 0});
}

}  // namespace lf::player
