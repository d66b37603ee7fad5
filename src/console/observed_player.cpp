/*
 * Each movie command is carried out on the inner player first and then reported as a PlayerEvent,
 * filling only the fields its kind uses. A goto puts its target in name and its label in value; a
 * load puts its level in number and its URL in value. Property setters report through
 * ReportProperty with the property's name.
 */
#include "console/observed_player.h"

namespace lf::console {

using Kind = player::PlayerEvent::Kind;

void ObservedPlayer::Play() {
  inner_.Play();
  Report({Kind::kPlay, "", "", 0});
}

void ObservedPlayer::GotoFrame(int frame) {
  inner_.GotoFrame(frame);
  Report({Kind::kGotoFrame, "", "", frame});
}

void ObservedPlayer::LoadMovie(int level, const std::string& url) {
  inner_.LoadMovie(level, url);
  Report({Kind::kLoadMovie, "", url, level});
}

void ObservedPlayer::GoToLabel(const std::string& target, const std::string& label) {
  inner_.GoToLabel(target, label);
  Report({Kind::kGotoLabel, target, label, 0});
}

// Reported as it is issued: the real write turns the event loop, and background work may issue a
// write of its own meanwhile, which the page then carries out after this one.
void ObservedPlayer::SetVariable(const std::string& name, const std::string& value) {
  Report({Kind::kSetVariable, name, value, 0});
  inner_.SetVariable(name, value);
}

void ObservedPlayer::SetMovie(const std::string& path) {
  inner_.SetMovie(path);
  ReportProperty("Movie", path);
}

void ObservedPlayer::SetLoop(bool loop) {
  inner_.SetLoop(loop);
  // Property values are reported as text: booleans as "true" or "false", the scale mode as a
  // decimal number.
  ReportProperty("Loop", loop ? "true" : "false");
}

void ObservedPlayer::SetScaleMode(int mode) {
  inner_.SetScaleMode(mode);
  ReportProperty("ScaleMode", std::to_string(mode));
}

void ObservedPlayer::SetWMode(const std::string& mode) {
  inner_.SetWMode(mode);
  ReportProperty("WMode", mode);
}

void ObservedPlayer::SetMenu(bool fullMenu) {
  inner_.SetMenu(fullMenu);
  ReportProperty("Menu", fullMenu ? "true" : "false");
}

void ObservedPlayer::SetBase(const std::string& base) {
  inner_.SetBase(base);
  ReportProperty("Base", base);
}

void ObservedPlayer::SetScale(const std::string& scale) {
  inner_.SetScale(scale);
  ReportProperty("Scale", scale);
}

void ObservedPlayer::SetBGColor(const std::string& color) {
  inner_.SetBGColor(color);
  ReportProperty("BGColor", color);
}

void ObservedPlayer::SetQuality(const std::string& quality) {
  inner_.SetQuality(quality);
  // The property is reported as "Quality2", matching its getter.
  ReportProperty("Quality2", quality);
}

}  // namespace lf::console
