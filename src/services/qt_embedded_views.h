#pragma once
// Child views over the player control: each view is a plain QWidget child of the movie's
// widget, which a family's backend fills (a video widget, a web view, a hosted control).
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>

#include "services/embedded_views.h"

namespace lf::services {

class QtEmbeddedViews : public services::EmbeddedViews {
 public:
  // The widget that shows the movie; views are its children. Set before the first view.
  void SetMovieWidget(QWidget* movie) { movie_ = movie; }

  services::Size MovieArea() const override;
  services::ViewId CreateView(const std::string& kind, const std::string& owner, const services::Rect& bounds) override;
  services::Rect Bounds(services::ViewId view) const override;
  void SetBounds(services::ViewId view, const services::Rect& bounds) override;
  bool Visible(services::ViewId view) const override;
  void SetVisible(services::ViewId view, bool visible) override;
  void Remove(services::ViewId view) override;

  // The view's widget, for the backend that fills it; nullptr for an unknown view or once the
  // movie's widget is gone.
  QWidget* Container(services::ViewId view) const;

 private:
  struct View {
    QPointer<QWidget> widget;
    bool visible = true;  // as the commands set it; a removed view shows nothing
    bool removed = false;
  };
  View* Find(services::ViewId view);
  const View* Find(services::ViewId view) const;

  QPointer<QWidget> movie_;
  std::map<services::ViewId, View> views_;
  services::ViewId lastView_ = 0;
};

}  // namespace lf::services
