#pragma once
// One running instance per executable name and user: the first start holds a
// lock file and listens on a local socket; a later start asks it to raise its
// window and ends.
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLocalServer;

namespace lf::app {

class SingleInstanceGuard : public QObject {
  Q_OBJECT
 public:
  // `key` is the executable's base name without extension.
  explicit SingleInstanceGuard(const QString& key, QObject* parent = nullptr);
  ~SingleInstanceGuard() override;

  // True when this is the first instance. A later instance has already asked the
  // first one to come forward when this returns false.
  bool Claim();
  // The window the first instance raises when a later one starts.
  void SetWindow(QWidget* window) { window_ = window; }

 private:
  void OnConnection();
  QString key_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  QPointer<QWidget> window_;
};

// Brings a window forward: restored when minimised, raised and activated otherwise.
void BringToFront(QWidget* window);

}  // namespace lf::app
