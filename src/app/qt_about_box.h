#pragma once
// TForm2: the small About box of the screen-saver configuration run.
#include <QDialog>

namespace lf::shell {

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace lf::shell
