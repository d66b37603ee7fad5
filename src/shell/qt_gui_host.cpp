/*
 * Shows the player's dialogs as Qt widgets parented to window_, and lets the bridge end the
 * application or read its command line. Every dialog text passes through DisplayText first.
 * ShowDialog picks a file or folder chooser, a text prompt or a button box from the request. It
 * answers with a button word and, where there is one, the chosen or entered text.
 */
#include "shell/qt_gui_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/trace_log.h"
#include "shell/command_line.h"

namespace lf::shell {

QString DisplayText(const std::string& text) {
  QString out = QString::fromStdString(text);
  // CR LF pairs are replaced first, so each pair becomes one newline rather than two; any lone CR
  // left then becomes a newline as well.
  out.replace("\r\n", "\n");
  out.replace('\r', '\n');
  return out;
}

services::ErrorBoxAnswer QtDialogs::ShowErrorBox(const std::string& text) {
  // The trace gets the message on a single line, with its line breaks shown as " | ".
  platform::TraceLine("[player] error: " + DisplayText(text).replace(QChar('\n'), QStringLiteral(" | ")).toStdString());
  QMessageBox box(QMessageBox::Critical, QObject::tr("Error"), DisplayText(text),
                  QMessageBox::Abort | QMessageBox::Ignore, window_);
  box.setDefaultButton(QMessageBox::Abort);
  return box.exec() == QMessageBox::Abort ? services::ErrorBoxAnswer::kAbort : services::ErrorBoxAnswer::kIgnore;
}

void QtDialogs::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), DisplayText(text), QMessageBox::Ok,
                  window_);
  box.exec();
}

namespace {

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

services::DialogAnswer QtDialogs::ShowDialog(const services::DialogRequest& request) {
  const QString caption = QString::fromStdString(request.caption);
  const QString text = DisplayText(request.text);
  if (request.kind == "file" || request.kind == "folder") {
    const QString chosen = request.kind == "folder"
                               ? QFileDialog::getExistingDirectory(window_, caption,
                                                                   QString::fromStdString(request.defaultText),
                                                                   QFileDialog::DontUseNativeDialog)
                               : QFileDialog::getOpenFileName(window_, caption,
                                                              QString::fromStdString(request.defaultText), QString(),
                                                              nullptr, QFileDialog::DontUseNativeDialog);
    // An empty result means the chooser closed without a choice, which is answered as cancel with
    // no text.
    return chosen.isEmpty() ? services::DialogAnswer{"cancel", ""} : services::DialogAnswer{"ok", chosen.toStdString()};
  }
  if (request.wantsText) {
    bool ok = false;
    const QString entered = QInputDialog::getText(window_, caption, text, QLineEdit::Normal,
                                                  QString::fromStdString(request.defaultText), &ok);
    // A prompt that is dismissed returns ok as false, and its answer is cancel with no text,
    // whatever was typed.
    return ok ? services::DialogAnswer{"ok", entered.toStdString()} : services::DialogAnswer{"cancel", ""};
  }
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, window_);
  for (const auto& word : request.buttons) box.addButton(ButtonFor(word));
  if (auto def = ButtonFor(request.defaultButton); def != QMessageBox::NoButton) box.setDefaultButton(def);
  // exec returns the standard button that ended the box. The loop below maps it back to the first
  // requested word naming that button, so the answer keeps the request's own word.
  const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
  for (const auto& word : request.buttons)
    if (ButtonFor(word) == clicked) return {word, ""};
  // When no requested word matches the result, the answer is the last requested button, or "ok"
  // when the request listed none.
  return {request.buttons.empty() ? "ok" : request.buttons.back(), ""};
}

// The call is queued, so quit runs once control returns to the event loop rather than inside the
// caller.
void GuiBridgeHost::RequestTerminate() { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); }

std::vector<std::string> GuiBridgeHost::CommandLine() const {
  // The parameters as typed: the toolkit's own copy lacks the options it took for itself.
  std::vector<std::string> out = KeptParameters();
  // The executable's path goes first, in the place of the program name, ahead of the kept
  // parameters.
  out.insert(out.begin(), QCoreApplication::applicationFilePath().toStdString());
  return out;
}

}  // namespace lf::shell
