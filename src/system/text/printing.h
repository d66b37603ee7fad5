#pragma once
// Printing text, one printed line per text line. The printer itself (Qt Print Support) lives in
// the GUI tier behind Printer; what goes on which page is worked out here.
#include <functional>
#include <string>
#include <vector>

namespace lf::system::text {

// A line placed on a page: its top edge, in the printer's units, from the top of the page.
struct PlacedLine {
  std::string text;
  int top = 0;
};
using PrintedPage = std::vector<PlacedLine>;

class Printer {
 public:
  virtual ~Printer() = default;
  // Shows the print dialog; the printer chosen with OK is used from then on. False: cancelled.
  virtual bool Choose() = 0;
  // Prints one job. Throws when there is no printer to print on.
  virtual void Print(const std::vector<std::string>& lines) = 0;
};

// The lines of `text`, split at CR, LF or CR LF; a line break at the very end starts no line.
std::vector<std::string> SplitLines(const std::string& text);

// Each line goes one line height below the last, the first one line height below the top of the
// page (a habit of the old print routine that printed pages keep); a line that would pass the
// bottom starts a new page, again one line height down.
std::vector<PrintedPage> LayOutPages(const std::vector<std::string>& lines,
                                     const std::function<int(const std::string&)>& lineHeight, int pageHeight);

// lumenforge.printvar: with `showDialog`, Cancel in the dialog prints nothing.
void PrintText(Printer& printer, const std::string& text, bool showDialog);

}  // namespace lf::system::text
