#pragma once
// Speech output with Qt's text-to-speech on the flite engine, which plays through the sound
// server (PulseAudio or PipeWire).
#include <string>

namespace lf::system::text {

// Speaks `text` with the default voice and returns when speaking has ended. Throws the speech
// system's error when it has none to offer or cannot play.
void Say(const std::string& text);

}  // namespace lf::system::text
