#pragma once
// Child views over the movie: media players, a web view and embedded controls lie in the movie
// area (the player control) as children of it. Commands place and show them through this
// service; the player gives each view a real widget, the headless console keeps a model.
#include <string>

#include "services/window_host.h"

namespace lf::services {

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

using ViewId = int;

class EmbeddedViews {
 public:
  virtual ~EmbeddedViews() = default;

  // The movie area's current size in pixels; views are placed in its coordinates.
  virtual Size MovieArea() const = 0;

  // A new view over the movie, shown at `bounds`. `kind` says what it holds ("video", "audio
  // panel", "web", ...), `owner` which family made it. Ids are never reused.
  virtual ViewId CreateView(const std::string& kind, const std::string& owner, const Rect& bounds) = 0;
  virtual Rect Bounds(ViewId view) const = 0;
  virtual void SetBounds(ViewId view, const Rect& bounds) = 0;
  virtual bool Visible(ViewId view) const = 0;
  virtual void SetVisible(ViewId view, bool visible) = 0;
  // Takes the view out of the movie area. Its id stays valid: bounds and visibility can still be
  // set, but nothing of it shows until the end of the run.
  virtual void Remove(ViewId view) = 0;

  // A fact about what the view shows ("source", "state", ...) for the headless model, which
  // lists it with the view. The real views show their content and ignore this.
  virtual void Describe(ViewId /*view*/, const std::string& /*key*/, const std::string& /*value*/) {}
};

}  // namespace lf::services
