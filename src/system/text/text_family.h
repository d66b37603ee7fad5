#pragma once
// The family "Text, encryption, scripting and sound": case-insensitive text search and
// replace, Blowfish text and files, JScript and VBScript functions, speech, wave volume and printing.
#include <memory>

#include "system/text/printing.h"
#include "system/text/volume.h"

namespace lf::bridge {
class CommandTable;
}

namespace lf::system::text {

class TextFamily {
 public:
  // `mixer` defaults to the system's.
  explicit TextFamily(std::unique_ptr<WaveMixer> mixer = OpenSystemMixer());
  ~TextFamily();

  void RegisterCommands(bridge::CommandTable& table);

  // The printer of lumenforge.printvar, given by the player's window; without one (the
  // console) the command answers that it needs a display.
  void SetPrinter(std::unique_ptr<Printer> printer) { printer_ = std::move(printer); }

 private:
  void RegisterPrintCommands(bridge::CommandTable& table);

  std::unique_ptr<Printer> printer_;
  std::unique_ptr<WaveMixer> mixer_;
  WaveVolume volume_;
};

// The commands of each concern, registered under the family's name.
void RegisterTextCommands(bridge::CommandTable& table);
void RegisterBlowfishCommands(bridge::CommandTable& table);
void RegisterJScriptCommands(bridge::CommandTable& table);
void RegisterVBScriptCommands(bridge::CommandTable& table);
void RegisterSpeechCommands(bridge::CommandTable& table);
void RegisterVolumeCommands(bridge::CommandTable& table, WaveVolume& volume);

}  // namespace lf::system::text
