#pragma once
// lumenforge.runvbscript: a function of a VBScript text on the interpreter of src/script/vbscript,
// its boxes shown through the dialog service, its time held to the same budget as JScript.
#include <chrono>
#include <string>
#include <vector>

#include "system/text/jscript.h"

namespace lf::services {
class Dialogs;
}

namespace lf::system::text {

// Runs `function` of `script` with `parameters`; MsgBox and InputBox go to `dialogs` (time with a
// box open is not counted). Throws the script's error or the time-out.
std::string RunVBScript(const std::string& script, const std::string& function,
                        const std::vector<std::string>& parameters, services::Dialogs& dialogs,
                        std::chrono::milliseconds timeout = kScriptTimeout);

}  // namespace lf::system::text
