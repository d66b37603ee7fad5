#pragma once
// The controls of the headless console. Every allow-listed class is made as a model that shows
// its class (and its document) on its view in the window model; the test control
// "LumenforgeTest.Control" has members to reach through late binding. Verbs sent to a model are
// listed on its view.
#include <memory>

#include "activex/control.h"
#include "activex/control_classes.h"

namespace lf::activex {

// The console's allow-list: the player's, and the test control.
const std::vector<ControlClass>& HeadlessControlClasses();

std::unique_ptr<ControlFactory> MakeHeadlessControlFactory(services::EmbeddedViews& views);

}  // namespace lf::activex
