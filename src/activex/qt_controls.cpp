/*
 * Makes the player's real Qt widgets for allow-listed class names and wraps them as late-bound
 * controls. A maker returns Parts, which QtControl turns into its search order (the widget, then
 * the extra objects) and its ownership: the widget first, then the parentless objects. The factory
 * parents the widget into its view's container, stretches it over the whole rectangle and shows
 * it. CreateForDocument then hands the path to the maker's loader.
 */
#include "activex/qt_controls.h"

#include <QAudioOutput>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVideoWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <functional>
#include <map>
#include <stdexcept>

#include "activex/meta_object_control.h"
#include "platform/media_probe.h"
#include "services/qt_embedded_views.h"

namespace lf::activex {
namespace {

// What a made control consists of: the widget shown in the view, the objects whose members are
// reachable besides it, and how it shows a document.
struct Parts {
  QWidget* widget = nullptr;
  // Objects whose members are reachable after the widget's own, searched in this order.
  std::vector<QObject*> more;
  std::vector<QObject*> ownedApart;  // objects without a parent, freed after the widget
  // Empty for plain widgets, so ShowDocument only records the path.
  std::function<void(const QString&)> showDocument;
};

class QtControl : public MetaObjectControl {
 public:
  QtControl(const std::string& className, Parts parts)
      : MetaObjectControl(className, Targets(parts)), widget_(parts.widget), showDocument_(parts.showDocument) {
    for (QObject* object : parts.ownedApart) ownedApart_.emplace_back(object);
  }
  ~QtControl() override {
    // The widget is deleted first, then the parentless objects, so a document or profile that the
    // widget uses outlives it. QPointer gives null for anything already deleted, and deleting null
    // does nothing.
    delete widget_.data();
    for (auto& object : ownedApart_) delete object.data();
  }

  // Verb -2 moves the widget to its own window and -3 hides it. Verbs 0, -1, -4 and -5 show it,
  // and 0 and -4 also give it focus. Any other verb is ignored.
  void DoVerb(int verb) override {
    if (!widget_) return;
    if (verb == -2) {
      // Open: the widget leaves the movie for a window of its own.
      widget_->setWindowFlag(Qt::Window, true);
      widget_->show();
      widget_->activateWindow();
    } else if (verb == -3) {
      widget_->hide();
    } else if (verb == 0 || verb == -1 || verb == -4 || verb == -5) {
      widget_->show();
      if (verb == 0 || verb == -4) widget_->setFocus();
    }
  }
  void Detach() override {
    // Detach only hides the widget; it is freed when the control is destroyed.
    if (widget_) widget_->hide();
  }
  void ShowDocument(const std::string& path) {
    document_ = path;
    // The path is recorded even when there is no loader to show it.
    if (showDocument_) showDocument_(QString::fromStdString(path));
  }
  std::string DocumentPath() const override { return document_; }

 private:
  static std::vector<QObject*> Targets(const Parts& parts) {
    std::vector<QObject*> targets{parts.widget};
    targets.insert(targets.end(), parts.more.begin(), parts.more.end());
    return targets;
  }

  QPointer<QWidget> widget_;
  std::vector<QPointer<QObject>> ownedApart_;
  std::function<void(const QString&)> showDocument_;
  std::string document_;
};

QUrl LocalUrl(const QString& path) { return QUrl::fromLocalFile(path); }

Parts WebView() {
  // Off the record, apart from the movie's own page.
  auto* profile = new QWebEngineProfile();
  auto* view = new QWebEngineView();
  view->setPage(new QWebEnginePage(profile, view));
  // The page is reachable as a second target after the view.
  return {view, {view->page()}, {profile}, [view](const QString& path) { view->setUrl(LocalUrl(path)); }};
}

Parts MediaWidget() {
  // When the media back end cannot be prepared, the error is the same one an unknown class gives.
  if (!platform::PrepareMediaBackend()) throw std::runtime_error("Class not registered");
  auto* video = new QVideoWidget();
  // The audio output is the player's child, and the player is the video widget's child, so all
  // three go with the widget.
  auto* player = new QMediaPlayer(video);
  auto* audio = new QAudioOutput(player);
  player->setAudioOutput(audio);
  player->setVideoOutput(video);
  return {video, {player, audio}, {}, [player](const QString& path) {
            // Playback starts as soon as the source is set.
            player->setSource(LocalUrl(path));
            player->play();
          }};
}

Parts PdfView() {
  auto* view = new QPdfView();
  // Not the view's child: a document that dies inside the view's destructor signals the half-gone
  // view. It is freed after the view instead.
  auto* document = new QPdfDocument();
  view->setDocument(document);
  view->setPageMode(QPdfView::PageMode::MultiPage);
  // The document is both a reachable target and a parentless object that QtControl frees.
  return {view, {document}, {document}, [document](const QString& path) { document->load(path); }};
}

template <typename W>
Parts Plain() {
  // A plain widget has no extra objects and no document loader.
  return {new W(), {}, {}, {}};
}

Parts CheckableButton() {
  auto* button = new QToolButton();
  // Being checkable lets this button stand in for a toggle button.
  button->setCheckable(true);
  return {button, {}, {}, {}};
}

// The constructors of the allow-list, by class name; nothing else is ever made.
const std::map<std::string, std::function<Parts()>>& Makers() {
  // The keys must match the class names in AllowedClasses, because Make looks them up by exact
  // name.
  static const std::map<std::string, std::function<Parts()>> kMakers = {
      {"QWebEngineView", WebView},
      {"QVideoWidget", MediaWidget},
      {"QPdfView", PdfView},
      {"QCalendarWidget", Plain<QCalendarWidget>},
      {"QPushButton", Plain<QPushButton>},
      {"QToolButton", CheckableButton},
      {"QLineEdit", Plain<QLineEdit>},
      {"QLabel", Plain<QLabel>},
      {"QCheckBox", Plain<QCheckBox>},
      {"QRadioButton", Plain<QRadioButton>},
      {"QComboBox", Plain<QComboBox>},
      {"QListWidget", Plain<QListWidget>},
      {"QScrollBar", Plain<QScrollBar>},
      {"QSpinBox", Plain<QSpinBox>},
      {"QGroupBox", Plain<QGroupBox>},
      {"QTabBar", Plain<QTabBar>},
      {"QTabWidget", Plain<QTabWidget>},
  };
  return kMakers;
}

class QtControlFactory : public ControlFactory {
 public:
  explicit QtControlFactory(services::QtEmbeddedViews& views) : views_(views) {}

  // This factory offers only the shared allow-list, with no extra classes.
  const std::vector<ControlClass>& Classes() const override { return AllowedClasses(); }

  std::shared_ptr<Control> Create(const std::string& className, services::ViewId view) override {
    return Make(className, view);
  }
  std::shared_ptr<Control> CreateForDocument(const std::string& className, const std::string& path,
                                             services::ViewId view) override {
    auto control = Make(className, view);
    control->ShowDocument(path);
    return control;
  }

 private:
  std::shared_ptr<QtControl> Make(const std::string& className, services::ViewId view) {
    auto maker = Makers().find(className);
    // The lookup is exact and case-sensitive. Any name not in Makers throws before a widget is
    // made.
    if (maker == Makers().end()) throw std::runtime_error("Class not registered");
    Parts parts = maker->second();
    // With no container, the widget stays parentless and hidden, and the control still frees it.
    if (QWidget* container = views_.Container(view)) {
      parts.widget->setParent(container);
      // The control fills its rectangle: a button's own fixed height would leave it a strip
      // across the middle.
      parts.widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
      // The widget goes into the container's layout only when the container has one.
      if (container->layout()) container->layout()->addWidget(parts.widget);
      parts.widget->show();
    }
    // Parts is moved in only after the widget has been placed.
    return std::make_shared<QtControl>(className, std::move(parts));
  }

  services::QtEmbeddedViews& views_;
};

}  // namespace

std::unique_ptr<ControlFactory> MakeQtControlFactory(services::QtEmbeddedViews& views) {
  return std::make_unique<QtControlFactory>(views);
}

}  // namespace lf::activex
