#pragma once
// TFTP packets (RFC 1350) with options (RFC 2347: blksize of RFC 2348, tsize of RFC 2349), and
// the netascii line-end conversion. Plain bytes in, plain bytes out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lf::net::udp {

enum class Opcode : uint16_t { kReadRequest = 1, kWriteRequest = 2, kData = 3, kAck = 4, kError = 5, kOptionAck = 6 };

enum ErrorCode : uint16_t {
  kNotDefined = 0,
  kFileNotFound = 1,
  kAccessViolation = 2,
  kDiskFull = 3,
  kIllegalOperation = 4,
  kUnknownTransferId = 5,
  kFileExists = 6,
  kNoSuchUser = 7,
  kOptionRefused = 8,
};

inline constexpr int kDefaultBlockSize = 512;
inline constexpr int kMinBlockSize = 8;
inline constexpr int kMaxBlockSize = 65464;
inline constexpr size_t kHeaderSize = 4;  // opcode and block number of a DATA packet

// Option names are lower-cased when decoded; values are kept as sent.
using Options = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string file;
  std::string mode;  // lower-cased when decoded
  Options options;
};

struct Packet {
  Opcode opcode = Opcode::kError;
  uint16_t block = 0;      // DATA, ACK
  std::string_view data;   // DATA: points into the decoded datagram
  uint16_t errorCode = 0;  // ERROR
  std::string message;     // ERROR
  Request request;         // RRQ, WRQ
  Options options;         // OACK
};

// nullopt for anything that is not a well-formed packet.
std::optional<Packet> Decode(std::string_view datagram);

std::string EncodeRequest(Opcode opcode, const Request& request);
std::string EncodeData(uint16_t block, std::string_view data);
std::string EncodeAck(uint16_t block);
std::string EncodeError(uint16_t code, std::string_view message);
std::string EncodeOptionAck(const Options& options);

// The value of an option, by lower-case name.
std::optional<std::string> FindOption(const Options& options, std::string_view name);

// A blksize value as a block size within 8..65464; nullopt when it is not a number.
std::optional<int> ClampedBlockSize(std::string_view value);

// Local text to netascii: LF becomes CR LF, a bare CR becomes CR NUL.
std::string ToNetascii(std::string_view text);

// Netascii back to local text, block by block: CR LF becomes LF, CR NUL becomes CR. A CR at the
// end of one block waits for the next.
class NetasciiDecoder {
 public:
  std::string Decode(std::string_view block);
  // What is left at the end of the transfer.
  std::string Finish();

 private:
  bool pendingCr_ = false;
};

}  // namespace lf::net::udp
