#pragma once
// The Jet-only SQL forms that movies written for Access databases use, rewritten for SQLite.
// Only text outside string literals and bracketed names is touched:
//   SELECT [DISTINCT] TOP n ...   ->  SELECT [DISTINCT] ... LIMIT n   (the outermost select only)
//   #1/31/2024#, #1/31/2024 10:05:00#  ->  '2024-01-31', '2024-01-31 10:05:00' (month first, as Jet)
//   LIKE 'a*b?'                   ->  LIKE 'a%b_'  ([*] and [?] stand for the characters themselves)
//   Now(), Date()                 ->  datetime('now','localtime'), date('now','localtime')
// Everything else passes unchanged.
#include <string>
#include <string_view>

namespace lf::data {

std::string RewriteJetSql(std::string_view sql);

}  // namespace lf::data
