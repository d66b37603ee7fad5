// The mail exchanger lookup's answer reader over any datagram a DNS server (or anyone who can
// reach the port) sends back: the answer to our query or nothing, names read within the packet
// and their bounds, however their compression pointers run, and exchangers in the order they
// are tried.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/mail/mx_lookup.h"

namespace {

namespace mail = lf::net::mail;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A name holds at most 64 labels (the reader's hop bound) of at most 63 bytes and their dots.
constexpr size_t kLongestName = 64 * 64;
// An answer takes at least a one-byte name and ten bytes of type, class, time and length.
constexpr size_t kSmallestAnswer = 11;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view packet(reinterpret_cast<const char*>(data), size);
  const uint16_t id = size >= 2 ? static_cast<uint16_t>(data[0] << 8 | data[1]) : 0;
  // Another query's answer is never taken for ours.
  Check(!mail::ParseMxResponse(packet, static_cast<uint16_t>(id + 1)));
  auto answer = mail::ParseMxResponse(packet, id);
  if (!answer) return 0;
  Check(size >= 12 && (data[2] & 0x80));
  if (answer->outcome == mail::MxOutcome::kNoDomain || answer->outcome == mail::MxOutcome::kNoRecords)
    Check(answer->records.empty());
  if (answer->outcome == mail::MxOutcome::kFound) Check(!answer->records.empty());
  Check(answer->records.size() <= (size - 12) / kSmallestAnswer);
  for (const auto& record : answer->records) {
    Check(record.preference >= 0 && record.preference <= 0xffff);
    Check(record.host.size() <= kLongestName);
  }
  mail::SortExchangers(answer->records);
  for (size_t i = 1; i < answer->records.size(); ++i)
    Check(answer->records[i - 1].preference <= answer->records[i].preference);
  // A query for each exchanger found is well formed or refused, never a response itself.
  for (const auto& record : answer->records) {
    const std::string query = mail::BuildMxQuery(id, record.host);
    if (!query.empty()) Check(!mail::ParseMxResponse(query, id));
  }
  return 0;
}
