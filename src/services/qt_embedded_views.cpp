/*
 * Keeps a map of child views over the movie's widget. Each view is a margin-free QWidget with a
 * layout for a backend to fill, and records the visibility commands asked for and whether it was
 * removed. Ids come from a counter and are never reused. Remove hides a view but keeps its entry,
 * so later calls still find it, and SetVisible never shows it again.
 */
#include "services/qt_embedded_views.h"

#include <QVBoxLayout>
#include <algorithm>

namespace lf::services {

services::Size QtEmbeddedViews::MovieArea() const {
  if (!movie_) return {};
  return {movie_->width(), movie_->height()};
}

services::ViewId QtEmbeddedViews::CreateView(const std::string& kind, const std::string& owner,
                                             const services::Rect& bounds) {
  // The id is given out and recorded even without a movie widget. Such a view has no widget, so
  // Bounds reports an empty rectangle, SetBounds does nothing and Container returns nullptr.
  const services::ViewId id = ++lastView_;
  View& view = views_[id];
  if (!movie_) return id;
  auto* widget = new QWidget(movie_);
  widget->setObjectName(QString::fromStdString(owner + ":" + kind));
  // A backend puts its one widget into the view; it fills the view.
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  view.widget = widget;
  // Placing the widget through SetBounds gives a new view the same size clamping as later moves.
  SetBounds(id, bounds);
  widget->show();
  widget->raise();
  return id;
}

QtEmbeddedViews::View* QtEmbeddedViews::Find(services::ViewId view) {
  auto it = views_.find(view);
  return it == views_.end() ? nullptr : &it->second;
}

const QtEmbeddedViews::View* QtEmbeddedViews::Find(services::ViewId view) const {
  auto it = views_.find(view);
  return it == views_.end() ? nullptr : &it->second;
}

QWidget* QtEmbeddedViews::Container(services::ViewId view) const {
  const View* v = Find(view);
  return v ? v->widget.data() : nullptr;
}

services::Rect QtEmbeddedViews::Bounds(services::ViewId view) const {
  const View* v = Find(view);
  if (!v || !v->widget) return {};
  const QRect r = v->widget->geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

void QtEmbeddedViews::SetBounds(services::ViewId view, const services::Rect& bounds) {
  View* v = Find(view);
  if (!v || !v->widget) return;
  // A width or height below 0 becomes 0; for example {10, 20, -5, 30} gives a 0x30 widget at (10,
  // 20).
  v->widget->setGeometry(bounds.left, bounds.top, std::max(0, bounds.width), std::max(0, bounds.height));
}

bool QtEmbeddedViews::Visible(services::ViewId view) const {
  const View* v = Find(view);
  return v && v->visible;
}

void QtEmbeddedViews::SetVisible(services::ViewId view, bool visible) {
  View* v = Find(view);
  if (!v) return;
  v->visible = visible;
  if (!v->widget) return;
  // The recorded flag keeps what was asked even for a removed view, whose widget stays hidden
  // whatever the flag says.
  v->widget->setVisible(visible && !v->removed);
  // The movie's own widgets may have been stacked over it since.
  if (visible && !v->removed) v->widget->raise();
}

void QtEmbeddedViews::Remove(services::ViewId view) {
  View* v = Find(view);
  if (!v) return;
  v->removed = true;
  // It stays a child of the movie's widget (and is freed with it), but shows nothing.
  if (v->widget) v->widget->hide();
}

}  // namespace lf::services
