/*
 * A Printer on a Qt QPrinter. Choose runs the print dialog on the shared QPrinter, and Print
 * paints the lines laid out by LayOutPages onto it one page after another. With a PDF file name,
 * every job goes to that file.
 */
#include "system/text/qt_printer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <stdexcept>

namespace lf::system::text {

QtPrinter::QtPrinter(QWidget* dialogParent, const QString& pdfFile)
    : dialogParent_(dialogParent), printer_(QPrinter::HighResolution) {
  if (!pdfFile.isEmpty()) {
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(pdfFile);
  }
}

bool QtPrinter::Choose() {
  QPrintDialog dialog(&printer_, dialogParent_);
  return dialog.exec() == QDialog::Accepted;
}

void QtPrinter::Print(const std::vector<std::string>& lines) {
  if (printer_.outputFormat() == QPrinter::NativeFormat && printer_.printerName().isEmpty())
    throw std::runtime_error("There is no default printer currently selected");
  QPainter painter;
  if (!painter.begin(&printer_)) throw std::runtime_error("Printing failed: the printer cannot be opened");
  const QFontMetrics metrics(painter.font(), &printer_);
  // Page height and font metrics both come from the printer device, so LayOutPages works in the
  // printer's pixels. Every line gets the font's full height, and the ascent turns each top edge
  // into a baseline.
  const int pageHeight = printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
  const auto pages = LayOutPages(
      lines, [&](const std::string&) { return metrics.height(); }, pageHeight);
  for (size_t page = 0; page < pages.size(); ++page) {
    if (page > 0) printer_.newPage();
    for (const PlacedLine& line : pages[page])
      painter.drawText(0, line.top + metrics.ascent(), QString::fromStdString(line.text));
  }
  painter.end();
}

}  // namespace lf::system::text
