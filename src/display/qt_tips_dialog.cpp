/*
 * Shows the tips one at a time in a modal Qt dialog. Next cycles through them, and the check box
 * state when the dialog closes is returned.
 */
#include "display/qt_tips_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lf::display {

namespace {

class QtTipsDialog : public TipsDialog {
 public:
  explicit QtTipsDialog(QWidget* parent) : parent_(parent) {}

  bool Show(const std::vector<std::string>& tips, bool showOnStartup) override {
    // The dialog lives on the stack. The widgets made with new become its children through the
    // layout and are freed with it when Show returns.
    QDialog dialog(parent_);
    dialog.setWindowTitle(kTipsCaption);
    auto* heading = new QLabel(QString("<b>%1</b>").arg(kTipsHeading));
    auto* tip = new QLabel;
    tip->setWordWrap(true);
    tip->setMinimumSize(320, 80);
    tip->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* check = new QCheckBox(kTipsCheckBox);
    check->setChecked(showOnStartup);
    auto* next = new QPushButton(kTipsNext);
    auto* close = new QPushButton(kTipsClose);
    // As the default button, Close answers Enter.
    close->setDefault(true);
    size_t current = 0;
    // The lambdas capture tips and current by reference; this holds because exec blocks until the
    // dialog closes. An empty list shows empty text.
    auto showTip = [&] { tip->setText(QString::fromStdString(tips.empty() ? "" : tips[current])); };
    QObject::connect(next, &QPushButton::clicked, &dialog, [&] {
      // The index wraps: with three tips, index 2 goes back to 0.
      if (!tips.empty()) current = (current + 1) % tips.size();
      showTip();
    });
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(check);
    buttons->addStretch();
    buttons->addWidget(next);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(heading);
    layout->addWidget(tip);
    layout->addLayout(buttons);
    showTip();
    // The exec result is ignored, so closing with Escape or the window frame also returns the
    // check box state.
    dialog.exec();
    return check->isChecked();
  }

 private:
  QWidget* parent_;
};

}  // namespace

std::unique_ptr<TipsDialog> MakeQtTipsDialog(QWidget* parent) { return std::make_unique<QtTipsDialog>(parent); }

}  // namespace lf::display
