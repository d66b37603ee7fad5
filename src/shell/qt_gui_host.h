#pragma once
// The bridge's host in the player: real message boxes and dialogs over the main window.
#include <QPointer>
#include <QWidget>

#include "bridge/host.h"

namespace lf::shell {

class GuiBridgeHost : public bridge::BridgeHost {
 public:
  explicit GuiBridgeHost(QWidget* window) : window_(window) {}

  bridge::ErrorBoxAnswer ShowErrorBox(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  bridge::DialogAnswer ShowDialog(const bridge::DialogRequest& request) override;
  void RequestTerminate() override;
  std::vector<std::string> CommandLine() const override;
  bool HasDisplay() const override { return true; }
  void ReportDisplayRequired(const std::string&) override {}

 private:
  QPointer<QWidget> window_;
};

// Message text with CR line breaks, as commands build it, shown with real line breaks.
QString DisplayText(const std::string& text);

}  // namespace lf::shell
