#pragma once
// The tips dialog in the player: a modal Qt dialog over the main window.
#include <memory>

#include "display/tips.h"

class QWidget;

namespace lf::display {

std::unique_ptr<TipsDialog> MakeQtTipsDialog(QWidget* parent);

}  // namespace lf::display
