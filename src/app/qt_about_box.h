#pragma once
// AboutBox: the small About box of the screen-saver configuration run.
#include <QDialog>

namespace lf::app {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace lf::app
