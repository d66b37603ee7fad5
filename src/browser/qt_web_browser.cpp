#include "browser/qt_web_browser.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <stdexcept>

#include "services/qt_embedded_views.h"

namespace lf::browser {
namespace {

QUrl AddressUrl(const std::string& address) {
  return QUrl::fromUserInput(QString::fromStdString(address), QDir::currentPath());
}

// A page that opens what a script sends to a window of its own in itself: the browser has one
// window, its view.
class BrowserPage : public QWebEnginePage {
 public:
  BrowserPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  }

 protected:
  QWebEnginePage* createWindow(WebWindowType) override {
    // The new window's first address goes to this page; the stand-in page then goes.
    auto* standIn = new QWebEnginePage(profile(), this);
    QObject::connect(standIn, &QWebEnginePage::urlChanged, this, [this, standIn](const QUrl& url) {
      if (url.isEmpty()) return;
      setUrl(url);
      standIn->deleteLater();
    });
    return standIn;
  }
};

// The markup asked for last; a reply to an earlier request is dropped.
struct SourceRequest {
  int generation = 0;
  std::optional<std::string> source;
};

class QtBrowser : public WebBrowser {
 public:
  QtBrowser(QWebEngineProfile* profile, QWidget* container) {
    view_ = new QWebEngineView(container);
    page_ = new BrowserPage(profile, view_);
    view_->setPage(page_);
    if (container && container->layout()) container->layout()->addWidget(view_);
    QObject::connect(page_, &QWebEnginePage::loadingChanged, view_, [this](const QWebEngineLoadingInfo& info) {
      busy_ = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    });
    view_->show();
  }
  ~QtBrowser() override {
    // The view takes its page with it, before the profile that the page uses goes.
    delete view_.data();
  }

  void Navigate(const std::string& address) override {
    const QUrl url = AddressUrl(address);
    // Nothing loads for an empty address, and nothing must wait for it.
    if (!page_ || url.isEmpty()) return;
    busy_ = true;
    page_->setUrl(url);
  }
  void NavigateInFrame(const std::string& address, const std::string& target) override {
    if (!page_) return;
    // The address and the name reach the script as JSON strings, never as script text.
    const QJsonArray arguments{AddressUrl(address).toString(), QString::fromStdString(target)};
    const QString script = "window.open.apply(window, " +
                           QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)) + ");";
    page_->runJavaScript(script);
  }
  void GoBack() override {
    if (!page_ || !page_->history()->canGoBack()) return;
    busy_ = true;
    page_->history()->back();
  }
  void GoForward() override {
    if (!page_ || !page_->history()->canGoForward()) return;
    busy_ = true;
    page_->history()->forward();
  }
  void Reload() override {
    if (page_) page_->triggerAction(QWebEnginePage::Reload);
  }
  void Stop() override {
    if (page_) page_->triggerAction(QWebEnginePage::Stop);
  }
  bool Busy() const override { return page_ && busy_; }
  std::string Address() const override { return page_ ? page_->url().toString().toStdString() : ""; }
  std::string Title() const override { return page_ ? page_->title().toStdString() : ""; }

  void RequestSource() override {
    const int generation = ++source_->generation;
    source_->source.reset();
    if (!page_) {
      source_->source = "";
      return;
    }
    page_->toHtml([state = source_, generation](const QString& html) {
      if (state->generation == generation) state->source = html.toStdString();
    });
  }
  std::optional<std::string> PageSource() const override { return source_->source; }

  void Print(bool prompt) override {
    if (!view_ || printer_) return;  // one print at a time
    printer_ = std::make_unique<QPrinter>();
    if (prompt) {
      QPrintDialog dialog(printer_.get(), view_);
      if (dialog.exec() != QDialog::Accepted || !view_) {
        printer_.reset();
        return;
      }
    }
    QObject::connect(
        view_, &QWebEngineView::printFinished, view_, [this](bool) { printer_.reset(); }, Qt::SingleShotConnection);
    view_->print(printer_.get());
  }

 private:
  QPointer<QWebEngineView> view_;
  QPointer<QWebEnginePage> page_;
  bool busy_ = false;
  std::shared_ptr<SourceRequest> source_ = std::make_shared<SourceRequest>();
  std::unique_ptr<QPrinter> printer_;
};

class QtBackend : public BrowserBackend {
 public:
  explicit QtBackend(services::QtEmbeddedViews& views) : views_(views) {}

  std::unique_ptr<WebBrowser> Create(services::ViewId view) override {
    QWidget* container = views_.Container(view);
    if (!container) throw std::runtime_error("The movie area is gone");
    // A profile without a storage name is off the record: nothing of it reaches the disk.
    if (!profile_) profile_ = std::make_unique<QWebEngineProfile>();
    return std::make_unique<QtBrowser>(profile_.get(), container);
  }

 private:
  services::QtEmbeddedViews& views_;
  std::unique_ptr<QWebEngineProfile> profile_;
};

}  // namespace

std::unique_ptr<BrowserBackend> MakeQtBrowserBackend(services::QtEmbeddedViews& views) {
  return std::make_unique<QtBackend>(views);
}

}  // namespace lf::browser
