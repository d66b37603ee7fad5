// The real Qt dialogs of the dialogs service, driven while they are open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "app/qt_gui_host.h"

namespace {

using lf::services::DialogIcon;
using lf::services::DialogRequest;

// Runs `act` on the modal dialog as soon as it is shown.
void WhenModalShown(std::function<void(QWidget*)> act) {
  // Checks for a modal widget every 50 ms and reschedules itself until one exists. This runs
  // inside the dialog's own event loop while ShowDialog blocks, so it has to be armed before
  // ShowDialog is called. There is no limit on how many times it retries.
  QTimer::singleShot(50, [act] {
    if (QWidget* modal = QApplication::activeModalWidget()) return act(modal);
    WhenModalShown(act);
  });
}

// The box has buttons ok and cancel; Escape has to map to cancel, and ShowDialog reports the
// button by that name.
TEST(QtDialogs, PromptBoxCaptionIconAndEscape) {
  lf::app::QtDialogs dialogs(nullptr);
  DialogRequest request;
  request.kind = "confirm";
  request.caption = "Confirm";
  request.text = "Sure?";
  request.icon = DialogIcon::kQuestion;
  request.buttons = {"ok", "cancel"};
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  WhenModalShown([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    icon = box->icon();
    buttons = static_cast<int>(box->buttons().size());
    // The key event is sent synchronously, so the box closes before the lambda returns and
    // ShowDialog can return.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
  });
  EXPECT_EQ(dialogs.ShowDialog(request).button, "cancel");
  EXPECT_EQ(title, "Confirm");
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(buttons, 2);
}

// A file dialog with a start folder, two filters, default extension "txt", and labels for the
// accept button and the file-type box.
TEST(QtDialogs, FileDialogTakesEverySettingAndTheDefaultExtension) {
  QTemporaryDir folder;
  QFile(folder.filePath("notes.txt")).open(QIODevice::WriteOnly);
  lf::app::QtDialogs dialogs(nullptr);
  DialogRequest request;
  request.kind = "file";
  request.caption = "Choose";
  request.buttons = {"ok", "cancel"};
  request.files = {
      folder.path().toStdString(), {{"Images", {"*.jpg", "*.png"}}, {"All", {"*.*"}}}, "txt", "Pick", "Kinds:"};
  QFileDialog* seen = nullptr;
  QStringList filters;
  QString accept, fileType, directory;
  WhenModalShown([&](QWidget* modal) {
    seen = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(seen, nullptr);
    filters = seen->nameFilters();
    accept = seen->labelText(QFileDialog::Accept);
    fileType = seen->labelText(QFileDialog::FileType);
    directory = seen->directory().absolutePath();
    EXPECT_EQ(seen->windowTitle(), "Choose");
    // The non-native dialog is what makes child widgets such as fileNameEdit exist, so the name
    // can be typed in.
    EXPECT_TRUE(seen->testOption(QFileDialog::DontUseNativeDialog));
    auto* name = seen->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // Typing "notes" without an extension has to produce notes.txt through the default extension;
    // the filter "*.*" is expected to appear as "*".
    name->setText("notes");
    QMetaObject::invokeMethod(seen, "accept");
  });
  const auto answer = dialogs.ShowDialog(request);
  EXPECT_EQ(answer.button, "ok");
  EXPECT_EQ(answer.text, folder.filePath("notes.txt").toStdString());
  EXPECT_EQ(filters, QStringList({"Images (*.jpg *.png)", "All (*)"}));
  EXPECT_EQ(accept, "Pick");
  EXPECT_EQ(fileType, "Kinds:");
  EXPECT_EQ(directory, folder.path());
}

TEST(QtDialogs, FolderDialogOpensOnTheFolderAndCancelGivesNothing) {
  QTemporaryDir folder;
  lf::app::QtDialogs dialogs(nullptr);
  DialogRequest request;
  request.kind = "folder";
  request.buttons = {"ok", "cancel"};
  request.files.folder = folder.path().toStdString();
  // Accepting without a choice returns the folder the dialog opened on.
  WhenModalShown([](QWidget* modal) { QMetaObject::invokeMethod(modal, "accept"); });
  const auto chosen = dialogs.ShowDialog(request);
  EXPECT_EQ(chosen.button, "ok");
  EXPECT_EQ(chosen.text, folder.path().toStdString());
  // Rejecting gives "cancel"; the text is not checked.
  WhenModalShown([](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); });
  EXPECT_EQ(dialogs.ShowDialog(request).button, "cancel");
}

}  // namespace
