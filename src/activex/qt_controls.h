#pragma once
// The player's embedded controls: Qt widgets made from the allow-list in control_classes.h, in
// the views over the movie, reached through the meta-object binding.
#include <QString>
#include <memory>

#include "activex/control.h"

namespace lf::shell {
class QtEmbeddedViews;
}

namespace lf::activex {

// `runtimeDir` holds the movie runtime, for the Flash control's second player.
std::unique_ptr<ControlFactory> MakeQtControlFactory(shell::QtEmbeddedViews& views, const QString& runtimeDir);

}  // namespace lf::activex
