#pragma once
// The family "Text, encryption, scripting and sound": case-insensitive text search and
// replace, Blowfish text and files, JScript functions, speech, wave volume and printing.
namespace lf::bridge {
class CommandTable;
}

namespace lf::text {

class TextFamily {
 public:
  void RegisterCommands(bridge::CommandTable& table);
};

// The commands of each concern, registered under the family's name.
void RegisterTextCommands(bridge::CommandTable& table);
void RegisterBlowfishCommands(bridge::CommandTable& table);
void RegisterJScriptCommands(bridge::CommandTable& table);

}  // namespace lf::text
