/*
 * Owns the family's mixer and printer and registers all its commands in one table.
 */
#include "system/text/text_family.h"

namespace lf::system::text {

// mixer_ is declared before volume_, so it is set before volume_ takes a reference to it.
TextFamily::TextFamily(std::unique_ptr<WaveMixer> mixer) : mixer_(std::move(mixer)), volume_(*mixer_) {}

TextFamily::~TextFamily() = default;

void TextFamily::RegisterCommands(bridge::CommandTable& table) {
  RegisterTextCommands(table);
  RegisterBlowfishCommands(table);
  RegisterJScriptCommands(table);
  RegisterVBScriptCommands(table);
  RegisterSpeechCommands(table);
  RegisterVolumeCommands(table, volume_);
  RegisterPrintCommands(table);
}

}  // namespace lf::system::text
