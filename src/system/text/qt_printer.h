#pragma once
// The printer of lumenforge.printvar on Qt Print Support: the system's default printer (CUPS),
// or the one chosen in the print dialog; a PDF file when one is given (for tests).
#include <QPrinter>
#include <QString>

#include "system/text/printing.h"

class QWidget;

namespace lf::system::text {

class QtPrinter : public Printer {
 public:
  // `dialogParent` owns the print dialog; `pdfFile`, when not empty, receives every job.
  explicit QtPrinter(QWidget* dialogParent, const QString& pdfFile = {});

  bool Choose() override;
  void Print(const std::vector<std::string>& lines) override;

 private:
  QWidget* dialogParent_;
  QPrinter printer_;
};

}  // namespace lf::system::text
