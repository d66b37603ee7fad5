/*
 * Keeps the display properties as they were given, for the getters, alongside config_, which holds
 * their translation into Ruffle's values. Each setter records the raw value and updates config_ at
 * once. Config copies config_ and adds the base.
 */
#include "player/player_properties.h"

#include <cctype>
#include <string_view>

namespace lf::player {

namespace {
// `lower` is written in lower case.
bool SameIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  return true;
}
}  // namespace

void PlayerProperties::SetScaleMode(int mode) {
  scaleMode_ = mode;
  // Only the exact-fit mode maps to "exactFit"; every other value, known or not, gives "showAll".
  config_.scale = mode == services::kScaleExactFit ? "exactFit" : "showAll";
}

void PlayerProperties::SetScale(const std::string& scale) {
  scale_ = scale;
  // The comparison ignores case, so "NoScale" maps to "noScale". An empty or unknown text gives
  // "showAll".
  config_.scale = SameIgnoringCase(scale, "noscale")    ? "noScale"
                  : SameIgnoringCase(scale, "exactfit") ? "exactFit"
                                                        : "showAll";
}

void PlayerProperties::SetWMode(const std::string& mode) {
  wmode_ = mode;
  config_.wmode = SameIgnoringCase(mode, "transparent") ? "transparent" : "window";
}

void PlayerProperties::SetBGColor(const std::string& color) {
  bgColor_ = color;
  // Only "#" followed by six hex digits is passed on. "#fff" or "red" clear the colour, while
  // BGColor still returns what was set.
  bool ok = color.size() == 7 && color[0] == '#';
  for (size_t i = 1; ok && i < color.size(); ++i) ok = std::isxdigit(static_cast<unsigned char>(color[i])) != 0;
  config_.backgroundColor = ok ? color : std::string();
}

void PlayerProperties::SetQuality(const std::string& quality) {
  quality_ = quality;
  config_.quality = SameIgnoringCase(quality, "low") ? "low" : "high";
}

RuffleConfig PlayerProperties::Config(const std::string& base) const {
  RuffleConfig config = config_;
  config.base = base;
  return config;
}

}  // namespace lf::player
