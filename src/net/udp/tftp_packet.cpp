/*
 * Turns TFTP datagrams into Packet values and back, and converts text to and from netascii. Decode
 * reads the big-endian opcode and hands the body to a parser chosen by opcode. Requests and OACKs
 * go through SplitStrings and DecodeOptions, which pair NUL-terminated name and value strings and
 * lower-case the names. The Encode functions write the same layouts back with PutUint16 and
 * PutString. NetasciiDecoder carries one pending CR from call to call, so Finish is needed after
 * the last block.
 */
#include "net/udp/tftp_packet.h"

#include <charconv>

#include "platform/ascii.h"

namespace lf::net::udp {
namespace {

// Big-endian order: 0x0104 gives byte 0x01, then 0x04.
void PutUint16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xFF));
}

// The caller makes sure at + 1 is inside `in`. The unsigned char casts keep bytes above 0x7F from
// sign-extending into the high bits.
uint16_t GetUint16(std::string_view in, size_t at) {
  return static_cast<uint16_t>((static_cast<unsigned char>(in[at]) << 8) | static_cast<unsigned char>(in[at + 1]));
}

// Splits NUL-terminated strings; nullopt when the last one lacks its NUL.
std::optional<std::vector<std::string_view>> SplitStrings(std::string_view in) {
  std::vector<std::string_view> strings;
  while (!in.empty()) {
    size_t nul = in.find('\0');
    // Empty input gives an empty list, not nullopt. Bytes after the last NUL fail the whole split:
    // "a\0b" gives nullopt.
    if (nul == std::string_view::npos) return std::nullopt;
    strings.push_back(in.substr(0, nul));
    in.remove_prefix(nul + 1);
  }
  return strings;
}

std::optional<Options> DecodeOptions(const std::vector<std::string_view>& strings, size_t first) {
  // Names and values come in pairs, so an odd count from `first` on is malformed. For example,
  // {file, mode, blksize} with first 2 leaves one string and fails.
  if ((strings.size() - first) % 2 != 0) return std::nullopt;
  Options options;
  for (size_t i = first; i < strings.size(); i += 2)
    options.emplace_back(platform::AsciiLowerCase(strings[i]), std::string(strings[i + 1]));
  return options;
}

void PutString(std::string& out, std::string_view s) {
  out.append(s);
  out.push_back('\0');
}

std::optional<Packet> DecodeRequest(Opcode opcode, std::string_view body) {
  auto strings = SplitStrings(body);
  // A request needs a non-empty file name and a mode. The mode is only lower-cased here, not
  // checked against known modes.
  if (!strings || strings->size() < 2 || (*strings)[0].empty()) return std::nullopt;
  auto options = DecodeOptions(*strings, 2);
  if (!options) return std::nullopt;
  Packet p;
  p.opcode = opcode;
  p.request = {std::string((*strings)[0]), platform::AsciiLowerCase((*strings)[1]), std::move(*options)};
  return p;
}

}  // namespace

std::optional<Packet> Decode(std::string_view datagram) {
  if (datagram.size() < 2) return std::nullopt;
  const auto opcode = static_cast<Opcode>(GetUint16(datagram, 0));
  std::string_view body = datagram.substr(2);
  Packet p;
  p.opcode = opcode;
  switch (opcode) {
    case Opcode::kReadRequest:
    case Opcode::kWriteRequest: return DecodeRequest(opcode, body);
    case Opcode::kData:
    case Opcode::kAck:
      // DATA may carry an empty payload, as the last block of a file whose size is a multiple of
      // the block size does. An ACK must be exactly four bytes.
      if (body.size() < 2 || (opcode == Opcode::kAck && body.size() != 2)) return std::nullopt;
      p.block = GetUint16(body, 0);
      p.data = body.substr(2);
      return p;
    case Opcode::kError: {
      if (body.size() < 2) return std::nullopt;
      p.errorCode = GetUint16(body, 0);
      std::string_view text = body.substr(2);
      // The text ends at the first NUL. When the NUL is missing, the rest of the body is taken.
      p.message = std::string(text.substr(0, text.find('\0')));
      return p;
    }
    case Opcode::kOptionAck: {
      auto strings = SplitStrings(body);
      if (!strings) return std::nullopt;
      auto options = DecodeOptions(*strings, 0);
      if (!options) return std::nullopt;
      p.options = std::move(*options);
      return p;
    }
  }
  // Opcodes outside 1..6 match no case and land here.
  return std::nullopt;
}

std::string EncodeRequest(Opcode opcode, const Request& request) {
  std::string out;
  PutUint16(out, static_cast<uint16_t>(opcode));
  PutString(out, request.file);
  PutString(out, request.mode);
  for (const auto& [name, value] : request.options) {
    PutString(out, name);
    PutString(out, value);
  }
  return out;
}

std::string EncodeData(uint16_t block, std::string_view data) {
  std::string out;
  out.reserve(kHeaderSize + data.size());
  PutUint16(out, static_cast<uint16_t>(Opcode::kData));
  PutUint16(out, block);
  out.append(data);
  return out;
}

std::string EncodeAck(uint16_t block) {
  std::string out;
  PutUint16(out, static_cast<uint16_t>(Opcode::kAck));
  PutUint16(out, block);
  return out;
}

std::string EncodeError(uint16_t code, std::string_view message) {
  std::string out;
  PutUint16(out, static_cast<uint16_t>(Opcode::kError));
  PutUint16(out, code);
  // Cuts the message at an embedded NUL, so the packet holds exactly one terminator.
  PutString(out, message.substr(0, message.find('\0')));
  return out;
}

std::string EncodeOptionAck(const Options& options) {
  std::string out;
  PutUint16(out, static_cast<uint16_t>(Opcode::kOptionAck));
  for (const auto& [name, value] : options) {
    PutString(out, name);
    PutString(out, value);
  }
  return out;
}

std::optional<std::string> FindOption(const Options& options, std::string_view name) {
  for (const auto& [n, v] : options)
    if (n == name) return v;
  return std::nullopt;
}

std::optional<int> ClampedBlockSize(std::string_view value) {
  long long n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // from_chars takes no '+' or spaces and stops at the first non-digit, so "512x" and " 512" both
  // give nullopt.
  if (value.empty() || end != value.data() + value.size()) return std::nullopt;
  // A number too long for long long is still consumed whole but reports out of range, and its sign
  // picks the bound: "99999999999999999999" gives 65464.
  if (ec == std::errc::result_out_of_range) n = value[0] == '-' ? kMinBlockSize : kMaxBlockSize;
  // Small or negative values are raised: "4" and "-3" both give 8.
  if (n < kMinBlockSize) return kMinBlockSize;
  if (n > kMaxBlockSize) return kMaxBlockSize;
  return static_cast<int>(n);
}

std::string ToNetascii(std::string_view text) {
  std::string out;
  // Reserves about one extra byte in 16 for the added CR or NUL bytes. Text with more line ends
  // only costs a reallocation.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') {
      out.append("\r\n");
    } else if (c == '\r') {
      // The length argument keeps the NUL byte, which a plain literal append would stop at.
      out.append("\r\0", 2);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string NetasciiDecoder::Decode(std::string_view block) {
  std::string out;
  out.reserve(block.size());
  for (char c : block) {
    // This byte settles a CR left from before, possibly from the previous block. CR LF gives LF
    // and CR NUL gives CR. A CR before anything else is kept, and the byte is then handled
    // normally, even another CR. So "a\r" then "\nb" yields "a" then "\nb".
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == '\n') {
        out.push_back('\n');
        continue;
      }
      out.push_back('\r');
      if (c == '\0') continue;
    }
    if (c == '\r') {
      pendingCr_ = true;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string NetasciiDecoder::Finish() {
  // A CR still pending after the last block had no partner and is written as it came.
  if (!pendingCr_) return {};
  pendingCr_ = false;
  return "\r";
}

}  // namespace lf::net::udp
