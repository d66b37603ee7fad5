#pragma once
// The player's embedded controls: Qt widgets made from the allow-list in control_classes.h, in
// the views over the movie, reached through the meta-object binding.
#include <memory>

#include "activex/control.h"

namespace lf::services {
class QtEmbeddedViews;
}

namespace lf::activex {

std::unique_ptr<ControlFactory> MakeQtControlFactory(services::QtEmbeddedViews& views);

}  // namespace lf::activex
