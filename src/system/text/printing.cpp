/*
 * Splits text into lines, lays the lines out on pages and registers printvar. printvar hands the
 * lines to the family's Printer, after a print dialog if asked, and a Printer uses LayOutPages to
 * place them.
 */
#include "system/text/printing.h"

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "system/text/text_family.h"

namespace lf::system::text {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF counts as one break. The loop stops at the end of the text, so a trailing break adds
    // no empty line and empty text gives no lines.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::vector<PrintedPage> LayOutPages(const std::vector<std::string>& lines,
                                     const std::function<int(const std::string&)>& lineHeight, int pageHeight) {
  std::vector<PrintedPage> pages(1);
  int running = 0;
  for (const std::string& line : lines) {
    const int height = lineHeight(line);
    running += height;
    // running is the new line's top, and the line fits while top plus height stays within the
    // page. With height 10 and page 35 the tops are 10 and 20, then 30 + 10 > 35 starts page two
    // at top 10. The empty-page check keeps an over-tall line on the current page.
    if (running + height > pageHeight && !pages.back().empty()) {
      pages.emplace_back();
      running = height;
    }
    pages.back().push_back({line, running});
  }
  return pages;
}

void PrintText(Printer& printer, const std::string& text, bool showDialog) {
  if (showDialog && !printer.Choose()) return;
  printer.Print(SplitLines(text));
}

void TextFamily::RegisterPrintCommands(bridge::CommandTable& table) {
  table.Register(bridge::kTextFamily, "printvar", [this](bridge::CommandContext& ctx) {
    const std::string text = ctx.Value(1);
    const bool showDialog = ctx.Value(2) == "true";
    if (!printer_) {
      ctx.RequireDisplay();
      throw bridge::DisplayRequiredError(ctx.Command() + " needs a printer; there is none here");
    }
    // The dialog runs the event loop: what was read ahead may change meanwhile.
    if (showDialog) ctx.ForgetReadAhead();
    PrintText(*printer_, text, showDialog);
  });
}

}  // namespace lf::system::text
