#pragma once
// A query's result set held whole in memory: field names and every record's values as text
// (blobs as their bytes, SQL NULL as nothing). Holding the rows makes the record count exact and
// reading record n cost the same for every n. The three exports build their text from it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf::data {

using Cell = std::optional<std::string>;

struct ResultTable {
  std::vector<std::string> fields;
  std::vector<std::vector<Cell>> rows;

  size_t RecordCount() const { return rows.size(); }
  // The field's index by name in any case; throws "<dataset>: Field 'NAME' not found".
  size_t FieldIndex(std::string_view name) const;
  // The record a 1-based record number reaches: numbers of 1 or less give the first record,
  // numbers past the end the last. Throws when there is no record at all.
  size_t RecordIndex(long long number) const;
};

inline constexpr const char* kNoCurrentRecord =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
    "record.";

// The exports: lines end with a single CR and the last has none; field names and values go in
// unchanged (nothing is escaped); NULL is the empty text.
std::string ExportXml(const ResultTable& table);
std::string ExportHtml(const ResultTable& table);
// Separators are used as given, whatever their length.
std::string ExportDelimited(const ResultTable& table, std::string_view fieldSeparator,
                            std::string_view recordSeparator);

}  // namespace lf::data
