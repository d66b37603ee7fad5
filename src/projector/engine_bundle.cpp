/*
 * Writes and reads the engine resource's header and unpacks the decompressed record stream into
 * files. The header is magic, format version, its own total size, length-prefixed id and libc
 * texts, file count and byte total, ended by a CRC-32 of all before it; ReadEngineHeader checks
 * these in that order. EngineUnpacker is a state machine fed arbitrary slices: it gathers each
 * record header in pending_, validates it, creates the target exclusively, streams the body
 * through a running CRC and closes it; Finish checks the counts and writes the file list
 * ReadEngineFileList parses back.
 */
#include "projector/engine_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/little_endian.h"
#include "platform/zlib_stream.h"
#include "projector/runtime_bundle.h"

namespace lf::projector {

namespace fs = std::filesystem;

namespace {

// The longest id or libc text a header is accepted with.
constexpr size_t kMaxInfoLength = 255;

// No record may carry either name: the install writes one and the registration child the other
// into the same folder.
bool IsReservedPath(std::string_view path) { return path == kEngineFileList || path == kEngineManifest; }

// Makes the folders of `relative` under `root`; an existing non-folder in the way is an error
// (mkdir does not follow a link, and an install unpacks into a fresh folder).
bool MakeParentFolders(const fs::path& root, std::string_view relative, std::string& error, bool& damaged) {
  fs::path made = root;
  size_t start = 0;
  // Each slash ends one folder name; the text after the last slash is the file and is never made
  // here. For "lib/plugins/a.so" this makes root/lib, then root/lib/plugins.
  for (size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', start)) {
    made /= std::string(relative.substr(start, slash - start));
    start = slash + 1;
    struct stat st {};
    // lstat does not follow links, so a link where a folder should be counts as a file in the way
    // and marks the stream damaged.
    if (::lstat(made.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      error = "the engine holds " + std::string(relative) + " below a file";
      damaged = true;
      return false;
    }
    // A failing mkdir is a write failure, so `damaged` stays unset.
    if (::mkdir(made.c_str(), 0755) != 0) {
      error = "cannot create " + made.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

}  // namespace

bool IsSafeEngineId(std::string_view id) {
  // A leading dot would allow "." and ".." as folder names.
  if (id.empty() || id.size() > kMaxInfoLength || id[0] == '.') return false;
  for (char c : id) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string RenderEngineHeader(const EngineHeader& header) {
  std::string out(kEngineMagic);
  platform::PutLittleEndian<uint32_t>(out, kEngineFormatVersion);
  const size_t sizeAt = out.size();
  // The size counts the whole header, CRC included, which is known only once the variable texts
  // are in.
  platform::PutLittleEndian<uint32_t>(out, 0);  // the header's size, filled in below
  platform::PutLittleEndian<uint16_t>(out, static_cast<uint16_t>(header.id.size()));
  out += header.id;
  platform::PutLittleEndian<uint16_t>(out, static_cast<uint16_t>(header.libc.size()));
  out += header.libc;
  platform::PutLittleEndian<uint32_t>(out, header.files);
  platform::PutLittleEndian<uint64_t>(out, header.bytes);
  // Adds the 4 CRC bytes still to come: with a 10-byte id and a 4-byte libc, 8+4+4+2+10+2+4+4+8 =
  // 46, so the size is 50.
  const uint32_t size = static_cast<uint32_t>(out.size() + 4);
  // Patched low byte first, the same order PutLittleEndian writes.
  for (size_t i = 0; i < 4; ++i) out[sizeAt + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  // The CRC covers the patched size too, so a reader can check it before trusting any field.
  platform::PutLittleEndian<uint32_t>(out, platform::Crc32(out));
  return out;
}

bool ReadEngineHeader(std::string_view head, EngineHeader& header, std::string& error) {
  platform::ByteCursor cursor(head);
  std::string_view magic, id, libc;
  uint32_t version = 0, size = 0;
  uint16_t idLength = 0, libcLength = 0;
  if (!cursor.ReadBytes(kEngineMagic.size(), magic) || magic != kEngineMagic) {
    error = "not an engine";
    return false;
  }
  if (!cursor.Read(version) || version != kEngineFormatVersion) {
    error = "engine format " + std::to_string(version) + " is not known here";
    return false;
  }
  // The size must fit in `head` and the limit and leave room past the 16 bytes read for the CRC,
  // and the CRC in its last four bytes must match what precedes it; only then are the variable
  // fields read.
  if (!cursor.Read(size) || size > head.size() || size > kMaxEngineHeaderSize || size < cursor.Position() + 4 ||
      platform::GetLittleEndian<uint32_t>(head, size - 4) != platform::Crc32(head.substr(0, size - 4))) {
    error = "the engine's header is damaged";
    return false;
  }
  // A second cursor over the checked bytes minus the CRC, skipped past the magic, version and
  // size, so that Remaining() == 0 proves nothing lies between the last field and the CRC.
  platform::ByteCursor fields(head.substr(0, size - 4));
  fields.ReadBytes(cursor.Position(), magic);
  if (!fields.Read(idLength) || !fields.ReadBytes(idLength, id) || !fields.Read(libcLength) ||
      !fields.ReadBytes(libcLength, libc) || !fields.Read(header.files) || !fields.Read(header.bytes) ||
      fields.Remaining() != 0 || !IsSafeEngineId(id) || libc.empty() || libc.size() > kMaxInfoLength) {
    error = "the engine's header is damaged";
    return false;
  }
  header.id = std::string(id);
  header.libc = std::string(libc);
  // The compressed stream starts right after the CRC, so the header's size is its offset.
  header.payloadOffset = size;
  return true;
}

std::string EngineRecordHeader(std::string_view path, uint32_t mode, uint64_t size, uint32_t crc32) {
  std::string out;
  // Fixed part is 2+2+4+8+4 = 20 bytes, matching kEngineRecordFixedSize, then the path.
  platform::PutLittleEndian<uint16_t>(out, static_cast<uint16_t>(path.size()));
  platform::PutLittleEndian<uint16_t>(out, 0);
  platform::PutLittleEndian<uint32_t>(out, mode);
  platform::PutLittleEndian<uint64_t>(out, size);
  platform::PutLittleEndian<uint32_t>(out, crc32);
  out += path;
  return out;
}

EngineUnpacker::EngineUnpacker(const EngineHeader& header, fs::path dest) : header_(header), dest_(std::move(dest)) {}

EngineUnpacker::~EngineUnpacker() {
  if (fd_ >= 0) ::close(fd_);
}

bool EngineUnpacker::Feed(std::string_view bytes, std::string& error) {
  // Each pass either writes body bytes of the open file or grows the pending record header; a
  // slice may end anywhere, and the state carries over to the next call.
  while (!bytes.empty()) {
    if (inBody_) {
      // Bounded by what the current file still lacks, so bytes of the next record are left for the
      // header branch.
      const size_t take = static_cast<size_t>(std::min<uint64_t>(bytes.size(), current_.size - written_));
      if (!WriteBody(bytes.substr(0, take), error)) return false;
      bytes.remove_prefix(take);
      if (written_ == current_.size && !EndFile(error)) return false;
      continue;
    }
    // Reached only between files: a further record once the header's count is met is damage.
    if (done_.size() == header_.files) {
      error = "the engine holds more than its " + std::to_string(header_.files) + " files";
      damaged_ = true;
      return false;
    }
    // A record header, which may come in pieces: its fixed part, then as many path bytes as it names.
    if (pending_.size() < kEngineRecordFixedSize) {
      const size_t take = std::min(bytes.size(), kEngineRecordFixedSize - pending_.size());
      pending_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      // The path length is unknown until the fixed part is whole, so wait for more bytes.
      if (pending_.size() < kEngineRecordFixedSize) continue;
    }
    // The path length is the first u16; a 12-byte path makes `want` 32.
    const size_t want = kEngineRecordFixedSize + platform::GetLittleEndian<uint16_t>(pending_, 0);
    const size_t take = std::min(bytes.size(), want - pending_.size());
    pending_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (pending_.size() == want && !TakeRecordHeader(error)) return false;
  }
  return true;
}

bool EngineUnpacker::TakeRecordHeader(std::string& error) {
  platform::ByteCursor cursor(pending_);
  uint16_t pathLength = 0, reserved = 0;
  std::string_view path;
  // These reads cannot run short: Feed passes over exactly the fixed part plus the named path
  // length.
  cursor.Read(pathLength);
  cursor.Read(reserved);
  cursor.Read(current_.mode);
  cursor.Read(current_.size);
  cursor.Read(current_.crc32);
  cursor.ReadBytes(pathLength, path);
  current_.path = std::string(path);
  pending_.clear();
  if (reserved != 0 || !IsSafeBundlePath(current_.path) || IsReservedPath(current_.path)) {
    error = "the engine holds an unsafe file name";
    damaged_ = true;
    return false;
  }
  // Only whether any execute bit was set survives; every other mode bit in the stream is dropped.
  current_.mode = (current_.mode & 0111) ? 0755 : 0644;
  // Compared against the remaining budget rather than total_ + size, which cannot overflow: total_
  // never passes header_.bytes because every file was checked this way.
  if (current_.size > header_.bytes - total_) {
    error = "the engine's files are larger than its header says";
    damaged_ = true;
    return false;
  }
  return StartFile(error);
}

bool EngineUnpacker::StartFile(std::string& error) {
  if (!MakeParentFolders(dest_, current_.path, error, damaged_)) return false;
  const fs::path target = dest_ / current_.path;
  // O_EXCL makes a second record with the same path fail with EEXIST, and O_NOFOLLOW refuses a
  // link at the target; the mode is subject to the umask.
  fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, current_.mode);
  if (fd_ < 0) {
    damaged_ = errno == EEXIST;
    error = damaged_ ? "the engine holds " + current_.path + " twice"
                     : "cannot create " + target.string() + ": " + std::strerror(errno);
    return false;
  }
  inBody_ = true;
  written_ = 0;
  crc_ = 0;
  // An empty file has no body to wait for, so it is closed and checked at once; its record's CRC
  // must be 0.
  return current_.size > 0 || EndFile(error);
}

bool EngineUnpacker::WriteBody(std::string_view bytes, std::string& error) {
  // Checksum and counters cover exactly the slice Feed passed, before it is written.
  crc_ = platform::Crc32(bytes, crc_);
  written_ += bytes.size();
  total_ += bytes.size();
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    // Retries on EINTR; a zero-byte write is treated as a failure, not retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + (dest_ / current_.path).string() + ": " + std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool EngineUnpacker::EndFile(std::string& error) {
  inBody_ = false;
  const int fd = fd_;
  // Cleared before close so the destructor never closes it again, even when close fails.
  fd_ = -1;
  if (::close(fd) != 0) {
    error = "cannot write " + (dest_ / current_.path).string() + ": " + std::strerror(errno);
    return false;
  }
  if (crc_ != current_.crc32) {
    error = "the engine's file " + current_.path + " is damaged";
    damaged_ = true;
    return false;
  }
  done_.push_back(current_);
  return true;
}

bool EngineUnpacker::Finish(std::string& error) {
  // Any of these means the stream stopped early: mid-file, mid-record header, short of the count,
  // or short of the byte total.
  if (inBody_ || !pending_.empty() || done_.size() != header_.files || total_ != header_.bytes) {
    error = "the engine ends before its last file";
    damaged_ = true;
    return false;
  }
  std::string list;
  // One "path<TAB>size<TAB>crc" line per file, in stream order, the form ReadEngineFileList reads.
  for (const EngineFile& f : done_) list += f.path + "\t" + std::to_string(f.size) + "\t" + Hex8(f.crc32) + "\n";
  const fs::path target = dest_ / kEngineFileList;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << list;
  out.close();
  // The stream's failure bits collect through the write and close, so one test covers both.
  if (!out) {
    error = "cannot write " + target.string();
    return false;
  }
  return true;
}

bool ReadEngineFileList(const fs::path& dir, std::vector<EngineFile>& files, std::string& error) {
  std::ifstream in(dir / kEngineFileList, std::ios::binary);
  if (!in) {
    error = "no file list in " + dir.string();
    return false;
  }
  files.clear();
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab1 = line.find('\t');
    // Stays npos when either tab is missing, which the check below rejects.
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    EngineFile f;
    f.path = line.substr(0, tab1);
    char* end = nullptr;
    if (tab2 == std::string::npos || !IsSafeBundlePath(f.path)) {
      error = "the file list of " + dir.string() + " is damaged";
      return false;
    }
    const std::string size = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string crc = line.substr(tab2 + 1);
    f.size = std::strtoull(size.c_str(), &end, 10);
    const bool sizeOk = !size.empty() && *end == '\0';
    f.crc32 = static_cast<uint32_t>(std::strtoul(crc.c_str(), &end, 16));
    // The CRC must be exactly eight characters, all read as hex.
    if (!sizeOk || crc.size() != 8 || *end != '\0') {
      error = "the file list of " + dir.string() + " is damaged";
      return false;
    }
    files.push_back(std::move(f));
  }
  // An empty list reads as true with no files.
  return true;
}

}  // namespace lf::projector
