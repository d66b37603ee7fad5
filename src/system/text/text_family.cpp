#include "system/text/text_family.h"

namespace lf::text {

void TextFamily::RegisterCommands(bridge::CommandTable& table) {
  RegisterTextCommands(table);
  RegisterBlowfishCommands(table);
  RegisterJScriptCommands(table);
}

}  // namespace lf::text
