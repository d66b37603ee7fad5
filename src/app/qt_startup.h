#pragma once
// Start-up before any window: the player runtime bootstrap and the command-line roles.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "projector/command_line.h"

class QWidget;

namespace lf::app {

// A start-up error: said on standard error (for a projector started from a terminal or a
// script) and shown in an error box over `parent`.
void ShowStartupError(QWidget* parent, const std::string& text);

// Installs the runtime carried as "OCXRES" into the per-user runtime folder when
// it is absent (or always, when settings line 33 says "Yes") and has the
// registration child verify it. Returns the start-up stop flag.
bool EnsurePlayerControl();

// Starts `program` with `arguments` (and `environment` entries "NAME=VALUE" added to
// its environment) without a window and waits for it to end while the event loop
// keeps turning. Always true; a program that cannot be started is reported in a
// message box.
bool RunHiddenAndWait(const QString& program, const QStringList& arguments, const QStringList& environment = {});

// The registration child, started by the bootstrap with LUMENFORGE_REGISTRATION_CHILD
// in its environment: "/s DIR" checks the runtime files and writes their manifest;
// "/s /u DIR" removes the manifest; "/s /e DIR" checks the files of the engine a standalone
// projector's launcher installed in DIR and writes its manifest (exit code 1 when one fails). Returns the process exit
// code, or -1 when this process is not the registration child (the variable is not set), whatever `args` says.
int RunRegistrationChild(const std::vector<std::string>& args);

// The runtime the player uses: LUMENFORGE_RUNTIME when it names a runtime, else the
// installed one when registered (held with the shared runtime lock from then on), else
// the one that the build put next to the binaries. Empty when there is none.
QString ChooseRuntimeFolder();

}  // namespace lf::app
