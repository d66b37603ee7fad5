#pragma once
// Placing an embedded view from a command's arguments, as the load and size commands of the
// media players, the browser and the embedded controls do.
#include "services/embedded_views.h"

namespace lf::bridge {

class CommandContext;

// Value arguments first .. first+3 are x, y, width and height, each by strict integer
// conversion, set in that order. An argument that conversion rejects ends the command with the
// ones before it already set.
void PlaceByPixels(CommandContext& ctx, int first, services::EmbeddedViews& views, services::ViewId view);

// Value arguments first .. first+3 are the horizontal word, the vertical word and the width
// and height percentages (strict conversion) of the movie area. A rejected percentage ends the
// command before anything is set.
void PlaceByPercent(CommandContext& ctx, int first, services::EmbeddedViews& views, services::ViewId view);

}  // namespace lf::bridge
