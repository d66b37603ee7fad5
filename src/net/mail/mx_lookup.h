#pragma once
// DNS messages for mail exchanger lookups (RFC 1035): the MX query and its answer, and the
// order in which exchangers are tried.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf::net::mail {

struct MxRecord {
  int preference = 0;
  std::string host;
};

enum class MxOutcome {
  kFound,      // exchangers in `records`
  kNoRecords,  // the domain exists but names no exchanger: it is its own (RFC 5321 5.1)
  kNoDomain,   // NXDOMAIN, or a null MX (RFC 7505): no mail goes there
  kFailed,     // a server failure or an answer we cannot read
};

struct MxAnswer {
  MxOutcome outcome = MxOutcome::kFailed;
  std::vector<MxRecord> records;
};

// A recursive MX query for `domain`; empty when the domain is not a valid name.
std::string BuildMxQuery(uint16_t id, std::string_view domain);

// The answer to the query with this id; nullopt when the packet is not that answer (another id,
// not a response), so the caller keeps waiting.
std::optional<MxAnswer> ParseMxResponse(std::string_view packet, uint16_t id);

// Lowest preference first, equal preferences by host name without regard to case.
void SortExchangers(std::vector<MxRecord>& records);

// The domain "sendmail" asks for: the text after the first "@" of the address, or all of it.
std::string DomainOf(std::string_view address);

}  // namespace lf::net::mail
