#pragma once
// The bridge's host and the dialogs service in the player: real message boxes and dialogs
// over the main window, the program's command line and its end.
#include <QPointer>
#include <QWidget>

#include "bridge/host.h"
#include "services/dialogs.h"

namespace lf::app {

// The application's title (the settings' caption): the caption of the movie's message boxes.
// Kept apart from the toolkit's display name, which the toolkit would add to every window
// title ("Title — Caption") where the movie sets the title exactly.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

class QtDialogs : public services::Dialogs {
 public:
  explicit QtDialogs(QWidget* window) : window_(window) {}

  services::ErrorBoxAnswer ShowErrorBox(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  services::DialogAnswer ShowDialog(const services::DialogRequest& request) override;

 private:
  QPointer<QWidget> window_;
};

class GuiBridgeHost : public bridge::BridgeHost {
 public:
  void RequestTerminate() override;
  bool Ending() const override { return ending_; }
  // The window closed or was ended: commands still waiting are cut short, not failed.
  void MarkEnding() { ending_ = true; }
  std::vector<std::string> CommandLine() const override;
  void ReportDisplayRequired(const std::string&) override {}

 private:
  bool ending_ = false;
};

// Message text with CR line breaks, as commands build it, shown with real line breaks.
QString DisplayText(const std::string& text);

}  // namespace lf::app
