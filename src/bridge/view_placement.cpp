/*
 * Moves and resizes an embedded view from command arguments. The pixel form applies four strict
 * integers through ApplyInSteps; the percent form resolves the alignment words and percentages
 * against the movie area with PercentPlacement.
 */
#include "bridge/view_placement.h"

#include <string>

#include "bridge/command_context.h"
#include "services/placement.h"

namespace lf::bridge {
namespace {

// Runs `steps`, which change `bounds`; whatever they changed is set on the view even when one
// of them throws.
template <typename Steps>
void ApplyInSteps(services::EmbeddedViews& views, services::ViewId view, Steps steps) {
  services::Rect bounds = views.Bounds(view);
  const services::Rect before = bounds;
  try {
    steps(bounds);
  } catch (...) {
    // Fields assigned before the conversion that threw are still applied; for example, a bad width
    // leaves the new left and top set. The view is touched only when something differs.
    if (bounds != before) views.SetBounds(view, bounds);
    throw;
  }
  if (bounds != before) views.SetBounds(view, bounds);
}

}  // namespace

void PlaceByPixels(CommandContext& ctx, int first, services::EmbeddedViews& views, services::ViewId view) {
  ApplyInSteps(views, view, [&](services::Rect& r) {
    r.left = ctx.StrictInt(first);
    r.top = ctx.StrictInt(first + 1);
    r.width = ctx.StrictInt(first + 2);
    r.height = ctx.StrictInt(first + 3);
  });
}

void PlaceByPercent(CommandContext& ctx, int first, services::EmbeddedViews& views, services::ViewId view) {
  const std::string horizontal = ctx.Value(first);
  const std::string vertical = ctx.Value(first + 1);
  const int widthPercent = ctx.StrictInt(first + 2);
  const int heightPercent = ctx.StrictInt(first + 3);
  const services::Rect bounds = services::PercentPlacement(views.Bounds(view), views.MovieArea(), horizontal, vertical,
                                                           widthPercent, heightPercent);
  // The comparison skips SetBounds when the computed rectangle equals the current one.
  if (bounds != views.Bounds(view)) views.SetBounds(view, bounds);
}

}  // namespace lf::bridge
