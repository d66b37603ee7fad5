#pragma once
// The projector's icon: the picture an author packed as the resource "ICON"
// (PNG, JPEG, BMP, ...), else the Lumenforge emblem drawn at every size.
#include <QIcon>

namespace lf::app {

QIcon ApplicationIcon();

}  // namespace lf::app
