// The Qt printer of lumenforge.printvar on a PDF file: lines run on to further pages, and Cancel
// in the print dialog prints nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "system/text/qt_printer.h"

namespace {

// Counts page objects in the raw PDF bytes; the \b keeps "/Type /Pages" from matching, since an
// "s" follows "Page". Gives -1 when the file cannot be opened.
int PdfPages(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  return static_cast<int>(QString::fromLatin1(file.readAll()).count(QRegularExpression("/Type\\s*/Page\\b")));
}

TEST(QtPrinter, LongTextRunsOnToMorePages) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("out.pdf");
  lf::system::text::QtPrinter printer(nullptr, pdf);
  std::string text;
  // The 200 lines end in CRLF, far more than one page holds, so at least three pages are expected.
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\r\n";
  lf::system::text::PrintText(printer, text, false);
  EXPECT_GE(PdfPages(pdf), 3);
  // Printing again to the same printer rewrites the file, so the page count falls back to 1.
  lf::system::text::PrintText(printer, "just one line", false);
  EXPECT_EQ(PdfPages(pdf), 1);
}

TEST(QtPrinter, CancelInTheDialogPrintsNothing) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("out.pdf");
  lf::system::text::QtPrinter printer(nullptr, pdf);
  bool dialogShown = false;
  QTimer closer;
  // Every 50 ms the timer looks for a modal dialog and rejects it. PrintText blocks inside the
  // dialog's own loop, so only this timer can close it.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      dialogShown = true;
      dialog->reject();
    }
  });
  closer.start(50);
  lf::system::text::PrintText(printer, "secret", true);
  EXPECT_TRUE(dialogShown);
  // After Cancel, no PDF file is created at all.
  EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
