#pragma once
// The texts that cross between the movie and the connections: item lists in, name and detail
// lists out, and the target name of a move.
#include <string>
#include <vector>

#include "net/ftp_sessions/listing_parser.h"

namespace lf::net::ftp_sessions {

// Split at every ","; an empty item between commas counts, an empty last item is dropped, and
// nothing is trimmed: "a,,b" is three items, "a,b," two, "" none.
std::vector<std::string> SplitItems(const std::string& text);

// Names as e(n-2), ..., e0, e(n-1) joined by ","; "." when there are none.
std::string NameList(const std::vector<ListingEntry>& entries);

// The same order, each entry as name,date,size,attributes,owner,group, joined by ";".
std::string DetailList(const std::vector<ListingEntry>& entries);

// The folder (blanks trimmed), "/" unless it ends with one, then the file name after its last
// "\" or ":".
std::string MoveTarget(const std::string& file, const std::string& folder);

}  // namespace lf::net::ftp_sessions
