/*
 * Shows the movie's error boxes, messages and dialogs as modal Qt widgets parented to the main
 * window, and keeps the bridge host's ending flag and command line. Each Show call blocks in the
 * widget's own exec loop until the user answers. Button words from the request become standard
 * buttons, and the clicked button is turned back into the word the services expect. The title set
 * from the settings captions plain message boxes; when it is empty, the toolkit's application name
 * is used.
 */
#include "app/qt_gui_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "platform/own_executable.h"
#include "platform/trace_log.h"
#include "projector/command_line.h"

namespace lf::app {

// CR LF is replaced before a lone CR, so a CR LF pair becomes one break, not two: "a\r\nb" and
// "a\rb" both give "a\nb".
QString DisplayText(const std::string& text) {
  QString out = QString::fromStdString(text);
  out.replace("\r\n", "\n");
  out.replace('\r', '\n');
  return out;
}

services::ErrorBoxAnswer QtDialogs::ShowErrorBox(const std::string& text) {
  // The trace keeps the error on one line: "a\rb" is logged as "a | b".
  platform::TraceLine("[player] error: " + DisplayText(text).replace(QChar('\n'), QStringLiteral(" | ")).toStdString());
  QMessageBox box(QMessageBox::Critical, QObject::tr("Error"), DisplayText(text),
                  QMessageBox::Abort | QMessageBox::Ignore, window_);
  // Only an Abort result answers kAbort; every other result of exec counts as kIgnore.
  box.setDefaultButton(QMessageBox::Abort);
  return box.exec() == QMessageBox::Abort ? services::ErrorBoxAnswer::kAbort : services::ErrorBoxAnswer::kIgnore;
}

namespace {

// A function-local static, so the title exists from its first use and stays empty until
// SetApplicationTitle stores one.
QString& StoredApplicationTitle() {
  static QString title;
  return title;
}

}  // namespace

void SetApplicationTitle(const QString& title) { StoredApplicationTitle() = title; }

QString ApplicationTitle() {
  const QString& title = StoredApplicationTitle();
  // An empty stored title, whether never set or set to empty, falls back to the toolkit's
  // application name.
  return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

void QtDialogs::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), DisplayText(text), QMessageBox::Ok, window_);
  box.exec();
}

namespace {

// Only these seven lowercase words are known; any other word, including different case, gives
// NoButton.
QMessageBox::StandardButton ButtonFor(const std::string& word) {
  if (word == "ok") return QMessageBox::Ok;
  if (word == "cancel") return QMessageBox::Cancel;
  if (word == "yes") return QMessageBox::Yes;
  if (word == "no") return QMessageBox::No;
  if (word == "abort") return QMessageBox::Abort;
  if (word == "retry") return QMessageBox::Retry;
  if (word == "ignore") return QMessageBox::Ignore;
  return QMessageBox::NoButton;
}

}  // namespace

namespace {

// kNone, and any value not listed, reach the final return and give NoIcon.
QMessageBox::Icon IconFor(services::DialogIcon icon) {
  switch (icon) {
    case services::DialogIcon::kWarning: return QMessageBox::Warning;
    case services::DialogIcon::kError: return QMessageBox::Critical;
    case services::DialogIcon::kInformation: return QMessageBox::Information;
    case services::DialogIcon::kQuestion: return QMessageBox::Question;
    case services::DialogIcon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

// Qt's own file dialog rather than the desktop's, so that it looks the same everywhere and
// tests can drive it.
void SetUpFileDialog(QFileDialog& dialog, const services::DialogRequest& request) {
  const services::FileDialogSetup& files = request.files;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!request.caption.empty()) dialog.setWindowTitle(QString::fromStdString(request.caption));
  // For a folder request the dialog opens in the parent of the given folder with that folder
  // selected: "/home/u/docs" opens "/home/u" with "docs" chosen.
  if (request.kind == "folder") {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!files.folder.empty()) {
      const QFileInfo folder(QString::fromStdString(files.folder));
      dialog.setDirectory(folder.absolutePath());
      dialog.selectFile(folder.fileName());
    }
    // Folder dialogs return here, so the request's filters, default suffix and labels are never
    // applied to them.
    return;
  }
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!files.folder.empty()) dialog.setDirectory(QString::fromStdString(files.folder));
  QStringList filters;
  // Each filter becomes one name-filter entry, in request order; with no filters, setNameFilters
  // is skipped.
  for (const services::FileFilter& filter : files.filters) filters << QString::fromStdString(NameFilter(filter));
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(QString::fromStdString(files.defaultSuffix));
  if (!files.acceptLabel.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(files.acceptLabel));
  if (!files.filterLabel.empty()) dialog.setLabelText(QFileDialog::FileType, QString::fromStdString(files.filterLabel));
}

}  // namespace

services::DialogAnswer QtDialogs::ShowDialog(const services::DialogRequest& request) {
  const QString caption = QString::fromStdString(request.caption);
  const QString text = DisplayText(request.text);
  if (request.kind == "file" || request.kind == "folder") {
    QFileDialog dialog(window_);
    SetUpFileDialog(dialog, request);
    // Cancelling, or accepting with nothing selected, answers "cancel" with empty text; otherwise
    // the answer is the first selected path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {"cancel", ""};
    return {"ok", dialog.selectedFiles().constFirst().toStdString()};
  }
  if (request.wantsText) {
    bool ok = false;
    // The ok flag, not the text, separates OK from Cancel, so an empty string confirmed with OK
    // still answers "ok".
    const QString entered = QInputDialog::getText(window_, caption, text, QLineEdit::Normal,
                                                  QString::fromStdString(request.defaultText), &ok);
    return ok ? services::DialogAnswer{"ok", entered.toStdString()} : services::DialogAnswer{"cancel", ""};
  }
  // The box starts with no buttons; they are added in the request's order.
  QMessageBox box(IconFor(request.icon), caption, text, QMessageBox::NoButton, window_);
  for (const auto& word : request.buttons) box.addButton(ButtonFor(word));
  if (auto def = ButtonFor(request.defaultButton); def != QMessageBox::NoButton) box.setDefaultButton(def);
  // For a box built from standard buttons, exec returns the standard button that was clicked.
  const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
  // The first word whose button matches the click is returned, so with a word listed twice, the
  // first copy answers.
  for (const auto& word : request.buttons)
    if (ButtonFor(word) == clicked) return {word, ""};
  // Escape or the close box: the box's escape button, else the last one.
  if (std::find(request.buttons.begin(), request.buttons.end(), "cancel") != request.buttons.end())
    return {"cancel", ""};
  // For example, buttons ["yes", "no"] closed with Escape answer "no", and a request with no
  // buttons answers "ok".
  return {request.buttons.empty() ? "ok" : request.buttons.back(), ""};
}

void GuiBridgeHost::RequestTerminate() {
  // Ending is set before the quit is queued, so any command asking Ending() before the event loop
  // stops already sees true.
  ending_ = true;
  // Queued, so the quit runs once control returns to the event loop and not inside the command
  // that asked for it.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

std::vector<std::string> GuiBridgeHost::CommandLine() const {
  // The parameters as typed: the toolkit's own copy lacks the options it took for itself.
  std::vector<std::string> out = projector::KeptParameters();
  // The projector's own path is placed first, as the program name: {projector path, kept
  // parameters...}.
  out.insert(out.begin(), platform::ProjectorPath().string());
  return out;
}

}  // namespace lf::app
