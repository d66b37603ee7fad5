/*
 * Provides lookups and text exports over a ResultTable, which holds field names and rows of
 * optional cells. FieldIndex and RecordIndex turn names and 1-based record numbers into indexes,
 * throwing when nothing can match. The three exporters each build one string, reserving an
 * estimated size first, and write NULL cells as nothing.
 */
#include "data/result_table.h"

#include <stdexcept>

#include "platform/ascii.h"

namespace lf::data {

size_t ResultTable::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    // ASCII case-insensitive, and the first of duplicate names wins.
    if (platform::AsciiEqualNoCase(fields[i], name)) return i;
  }
  throw std::runtime_error("ADOQuery1: Field '" + std::string(name) + "' not found");
}

size_t ResultTable::RecordIndex(long long number) const {
  if (rows.empty()) throw std::runtime_error(kNoCurrentRecord);
  // Numbers are clamped rather than rejected: 0 or less gives the first row; with 3 rows, 5 gives
  // index 2.
  if (number <= 1) return 0;
  return static_cast<size_t>(number - 1) < rows.size() ? static_cast<size_t>(number - 1) : rows.size() - 1;
}

namespace {

// Total text of the non-null cells; used only to size the reserves.
size_t TextSize(const ResultTable& table) {
  size_t size = 0;
  for (const auto& row : table.rows) {
    for (const Cell& cell : row) size += cell ? cell->size() : 0;
  }
  return size;
}

void Append(std::string& out, const Cell& cell) {
  if (cell) out += *cell;
}

}  // namespace

std::string ExportXml(const ResultTable& table) {
  std::string out;
  size_t names = 0;
  // Each name appears twice, in the opening and closing tags, plus the markup around them.
  for (const auto& field : table.fields) names += 2 * field.size() + 12;
  out.reserve(64 + TextSize(table) + table.rows.size() * (names + 32));
  // Lines end with a carriage return alone.
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<dataroot>\r";
  for (const auto& row : table.rows) {
    out += "   <luxdata>\r";
    // Cells are read at the fields' indexes, so every row must be at least as wide as fields.
    for (size_t i = 0; i < table.fields.size(); ++i) {
      out += "      <";
      out += table.fields[i];
      out += '>';
      Append(out, row[i]);
      out += "</";
      out += table.fields[i];
      out += ">\r";
    }
    out += "   </luxdata>\r";
  }
  out += "</dataroot>";
  return out;
}

std::string ExportHtml(const ResultTable& table) {
  std::string out;
  out.reserve(32 + TextSize(table) + table.rows.size() * (table.fields.size() * 17 + 24));
  out += "<table>\r";
  for (const auto& row : table.rows) {
    out += "   <tr>\r";
    // Here cells follow the row's own width, and no header row is written.
    for (const Cell& cell : row) {
      out += "      <td>";
      Append(out, cell);
      out += "</td>\r";
    }
    out += "   </tr>\r";
  }
  out += "</table>";
  return out;
}

std::string ExportDelimited(const ResultTable& table, std::string_view fieldSeparator,
                            std::string_view recordSeparator) {
  std::string out;
  out.reserve(TextSize(table) +
              table.rows.size() * (table.fields.size() * fieldSeparator.size() + recordSeparator.size()));
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const auto& row = table.rows[r];
    // Separators go only between cells and between rows; an empty table gives "".
    for (size_t i = 0; i < row.size(); ++i) {
      Append(out, row[i]);
      if (i + 1 < row.size()) out += fieldSeparator;
    }
    if (r + 1 < table.rows.size()) out += recordSeparator;
  }
  return out;
}

}  // namespace lf::data
