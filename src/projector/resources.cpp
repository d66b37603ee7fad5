/*
 * Writes and reads a resource block appended to an executable. AppendResources checks the list,
 * then adds each entry's bytes, an index from BuildIndex and a fixed-size trailer from
 * BuildTrailer. ResourceReader reads through a ByteSource: a file descriptor, a string, or one
 * that fails every read. Its constructor runs Load, which reads the trailer from the end, checks
 * it, reads and checksums the index, then turns each index entry into a ResourceEntry holding a
 * file offset. Entry bytes are read only by ReadEntry or ReadEntryPart, which check bounds against
 * the source again. When there is no block, TailProblem uses ElfImageEnd to tell a bare program
 * from one cut short or with bytes added.
 */
#include "projector/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/ascii.h"
#include "platform/little_endian.h"
#include "platform/zlib_stream.h"

namespace lf::projector {

using platform::Crc32;

// Random access to the bytes of a file or of a string.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Fills `out` with `length` bytes from `offset`; false on a short read or an I/O error.
  virtual bool ReadAt(uint64_t offset, size_t length, std::string& out) const = 0;
};

namespace {

// Two 16-bit fields, a 32-bit checksum and two 64-bit fields make 2+2+4+8+8 bytes, followed by the
// name's own bytes.
constexpr size_t kIndexEntryFixedSize = 24;  // name length, type, crc, offset, size
// The index is capped at 64 MiB, both when writing and when reading, so a trailer cannot make Load
// read an index of any size it claims.
constexpr uint32_t kMaxIndexSize = 64u << 20;
// Version, count, block size, index offset and index size take 4+4+8+8+4 bytes. The 4-byte
// checksum sits at this offset, and the magic follows it.
constexpr size_t kTrailerChecksummedSize = 28;  // the fields before the checksum

// Owns the descriptor: the destructor closes it, and copying is deleted so it is closed only once.
class FileSource : public ByteSource {
 public:
  explicit FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  uint64_t Size() const override { return size_; }

  // pread can return fewer bytes than asked. The loop continues from where it stopped and retries
  // on EINTR. It fails on an error, or on 0, which means the file ended first.
  bool ReadAt(uint64_t offset, size_t length, std::string& out) const override {
    out.resize(length);
    size_t done = 0;
    while (done < length) {
      ssize_t n = ::pread(fd_, out.data() + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
};

class MemorySource : public ByteSource {
 public:
  // view_ points into owned_, so owned_ must stay declared before view_ to be initialized first.
  explicit MemorySource(std::string owned) : owned_(std::move(owned)), view_(owned_) {}
  explicit MemorySource(std::string_view view) : view_(view) {}

  uint64_t Size() const override { return view_.size(); }

  bool ReadAt(uint64_t offset, size_t length, std::string& out) const override {
    // Written so that offset + length is never computed. With a 10-byte view, offset 8 and length
    // 3 fail, since 3 > 10 - 8.
    if (offset > view_.size() || length > view_.size() - offset) return false;
    out.assign(view_.substr(offset, length));
    return true;
  }

 private:
  std::string owned_;
  std::string_view view_;
};

// A source that fails every read: what an unopenable file becomes.
class EmptySource : public ByteSource {
 public:
  uint64_t Size() const override { return 0; }
  bool ReadAt(uint64_t, size_t, std::string&) const override { return false; }
};

// Covers the index, the trailer's first 28 bytes and its trailing magic, but skips the 4-byte
// checksum field at offset 28. The same value therefore comes out before the field is filled and
// after.
uint32_t TrailerChecksum(std::string_view index, std::string_view trailer) {
  uint32_t crc = Crc32(index);
  crc = Crc32(trailer.substr(0, kTrailerChecksummedSize), crc);
  return Crc32(trailer.substr(kResourceTrailerSize - kResourceMagic.size()), crc);
}

// Compares every pair case-insensitively, so "Movie" and "MOVIE" count as a repeat; the cost is
// quadratic in the count.
bool HasDuplicateNames(const std::vector<std::string_view>& names) {
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j)
      if (SameResourceName(names[i], names[j])) return true;
  return false;
}

// Sets error for the first problem found: an empty list first, then bad names in list order, then
// repeats.
bool CheckResourceList(const std::vector<NamedResource>& resources, std::string& error) {
  if (resources.empty()) {
    error = "no resources to append";
    return false;
  }
  std::vector<std::string_view> names;
  for (const auto& r : resources) {
    if (!IsValidResourceName(r.name)) {
      error = "invalid resource name \"" + r.name + "\" (1 to 255 printable ASCII characters)";
      return false;
    }
    names.push_back(r.name);
  }
  if (HasDuplicateNames(names)) {
    error = "resource names repeat (names are compared without regard to case)";
    return false;
  }
  return true;
}

// Writes one entry per resource, in list order: its fixed fields, then the name. Offsets count
// from the start of the entry bytes, not from the file, so sizes 100 then 50 give offsets 0 and
// 100.
std::string BuildIndex(const std::vector<NamedResource>& resources) {
  std::string index;
  uint64_t offset = 0;
  for (const auto& r : resources) {
    // The cast cannot lose bits for names CheckResourceList accepted, which are at most 255
    // characters.
    platform::PutLittleEndian<uint16_t>(index, static_cast<uint16_t>(r.name.size()));
    platform::PutLittleEndian<uint16_t>(index, kResourceTypeRcData);
    platform::PutLittleEndian<uint32_t>(index, Crc32(r.bytes));
    platform::PutLittleEndian<uint64_t>(index, offset);
    platform::PutLittleEndian<uint64_t>(index, r.bytes.size());
    index += r.name;
    offset += r.bytes.size();
  }
  return index;
}

// For entries of 100 and 50 bytes named A and BC, the index is 25 + 26 = 51 bytes. That gives
// blockSize 201, indexOffset 150 and indexSize 51.
std::string BuildTrailer(std::string_view index, uint64_t dataSize, uint32_t count) {
  std::string trailer;
  platform::PutLittleEndian<uint32_t>(trailer, kResourceFormatVersion);
  platform::PutLittleEndian<uint32_t>(trailer, count);
  platform::PutLittleEndian<uint64_t>(trailer, dataSize + index.size());
  platform::PutLittleEndian<uint64_t>(trailer, dataSize);
  platform::PutLittleEndian<uint32_t>(trailer, static_cast<uint32_t>(index.size()));
  platform::PutLittleEndian<uint32_t>(trailer, 0);  // checksum, filled in below
  trailer += kResourceMagic;
  uint32_t crc = TrailerChecksum(index, trailer);
  std::string checksum;
  platform::PutLittleEndian<uint32_t>(checksum, crc);
  // The checksum needs the magic already in place, so the field is first written as zero and then
  // overwritten at offset 28.
  trailer.replace(kTrailerChecksummedSize, 4, checksum);
  return trailer;
}

struct Trailer {
  uint32_t version = 0;
  uint32_t count = 0;
  uint64_t blockSize = 0;
  uint64_t indexOffset = 0;
  uint32_t indexSize = 0;
  uint32_t checksum = 0;
};

// The reads' results are not checked. Load passes exactly kResourceTrailerSize bytes, which hold
// all six fields.
Trailer ParseTrailer(std::string_view bytes) {
  Trailer t;
  platform::ByteCursor cursor(bytes);
  cursor.Read(t.version);
  cursor.Read(t.count);
  cursor.Read(t.blockSize);
  cursor.Read(t.indexOffset);
  cursor.Read(t.indexSize);
  cursor.Read(t.checksum);
  return t;
}

// Checks the trailer's numbers against each other and the file size; "" when they fit.
std::string TrailerProblem(const Trailer& t, uint64_t fileSize) {
  if (t.version != kResourceFormatVersion) return "unsupported resource format version " + std::to_string(t.version);
  // This cannot underflow: Load calls this only when the file is at least one trailer long.
  uint64_t room = fileSize - kResourceTrailerSize;
  if (t.blockSize > room) return "resource block is larger than the file (truncated?)";
  if (t.indexSize > kMaxIndexSize || t.indexSize > t.blockSize) return "resource index size out of range";
  // The index must end the block exactly, right before the trailer, and the entry bytes fill
  // everything before it.
  if (t.indexOffset != t.blockSize - t.indexSize) return "resource index is not where the trailer says";
  // Each entry takes at least 24 bytes, so a 51-byte index holds at most 2. This bounds the loop
  // in Load before any entry is parsed.
  if (t.count > t.indexSize / kIndexEntryFixedSize) return "resource count does not fit the index";
  return "";
}

// The end of what an ELF file's headers account for: its header, program segments, sections
// and the tables of both. A linked program ends there; bytes after it were added. Nothing for a
// file that is not a little-endian ELF file, or whose headers are out of the ordinary.
std::optional<uint64_t> ElfImageEnd(const ByteSource& source) {
  std::string header;
  // Byte 5 is the ELF data encoding, 1 for little-endian. Byte 4 is the class, 1 for 32-bit and 2
  // for 64-bit, and it sets the field offsets and widths below.
  if (!source.ReadAt(0, 64, header) ||
      header.compare(0, 4,
                     "\x7F"
                     "ELF") != 0 ||
      header[5] != 1)
    return std::nullopt;
  const bool wide = header[4] == 2;
  if (!wide && header[4] != 1) return std::nullopt;
  using platform::GetLittleEndian;
  // Reads a field whose width and place differ by class: 4 bytes at narrowAt in a 32-bit file, 8
  // bytes at wideAt in a 64-bit one.
  auto word = [&](std::string_view bytes, size_t narrowAt, size_t wideAt) -> uint64_t {
    return wide ? GetLittleEndian<uint64_t>(bytes, wideAt) : GetLittleEndian<uint32_t>(bytes, narrowAt);
  };
  const uint64_t phoff = word(header, 0x1C, 0x20);
  const uint64_t shoff = word(header, 0x20, 0x28);
  const size_t at = wide ? 0x36 : 0x2A;  // program header size and count, section header size and count
  const uint16_t phentsize = GetLittleEndian<uint16_t>(header, at);
  const uint16_t phnum = GetLittleEndian<uint16_t>(header, at + 2);
  const uint16_t shentsize = GetLittleEndian<uint16_t>(header, at + 4);
  const uint16_t shnum = GetLittleEndian<uint16_t>(header, at + 6);
  // Counts too large for the header are kept elsewhere; such files are not judged.
  if (phnum == 0xFFFF || (shnum == 0 && shoff != 0)) return std::nullopt;
  // These are the smallest standard entry sizes; with them, every field read from an entry lies
  // inside that entry.
  if (phentsize < (wide ? 0x38 : 0x20) && phnum != 0) return std::nullopt;
  if (shentsize < (wide ? 0x40 : 0x28) && shnum != 0) return std::nullopt;
  // The ELF header's own size starts the running maximum.
  uint64_t end = wide ? 64 : 52;
  std::string table;
  if (phnum != 0) {
    end = std::max(end, phoff + uint64_t{phnum} * phentsize);
    // When a table cannot be read, the end so far already counts the whole table. A table that
    // runs past the file thus yields an end larger than the file.
    if (!source.ReadAt(phoff, size_t{phnum} * phentsize, table)) return end;
    for (size_t i = 0; i < phnum; ++i) {
      const std::string_view entry = std::string_view(table).substr(i * phentsize);
      end = std::max(end, word(entry, 4, 8) + word(entry, 16, 0x20));  // offset + size in the file
    }
  }
  if (shnum != 0) {
    end = std::max(end, shoff + uint64_t{shnum} * shentsize);
    if (!source.ReadAt(shoff, size_t{shnum} * shentsize, table)) return end;
    for (size_t i = 0; i < shnum; ++i) {
      const std::string_view entry = std::string_view(table).substr(i * shentsize);
      constexpr uint32_t kNoBits = 8;  // a section that takes no room in the file (.bss)
      if (GetLittleEndian<uint32_t>(entry, 4) != kNoBits)
        end = std::max(end, word(entry, 0x10, 0x18) + word(entry, 0x14, 0x20));
    }
  }
  return end;
}

// For a file that does not end in a resource block: what is wrong with it when it is a program
// with bytes after it (a projector cut short, or added to) or a program cut short itself.
std::string TailProblem(const ByteSource& source) {
  // No ELF end, or one that matches the file size exactly, means a bare file with nothing to
  // report. Headers accounting for 1000 bytes give the 200-byte message in a 1200-byte file and
  // the cut-short message in an 800-byte file.
  const std::optional<uint64_t> end = ElfImageEnd(source);
  if (!end || *end == source.Size()) return "";
  if (*end > source.Size()) {
    return "the program is cut short: its headers account for " + std::to_string(*end) + " bytes, the file has " +
           std::to_string(source.Size());
  }
  return "a damaged projector: the " + std::to_string(source.Size() - *end) + " bytes after its program (" +
         std::to_string(*end) + " bytes) do not end in a resource block (cut short, or added to)";
}

}  // namespace

// Only space through tilde is allowed, so control bytes and non-ASCII bytes never enter a name.
bool IsValidResourceName(std::string_view name) {
  if (name.empty() || name.size() > kMaxResourceNameLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool SameResourceName(std::string_view a, std::string_view b) { return platform::AsciiEqualNoCase(a, b); }

// Only the last eight bytes are compared, so a damaged block still counts. That is why
// AppendResources refuses such stubs and BareStubSize then asks the reader.
bool EndsInResourceBlock(std::string_view fileBytes) {
  return fileBytes.size() >= kResourceTrailerSize &&
         fileBytes.substr(fileBytes.size() - kResourceMagic.size()) == kResourceMagic;
}

bool AppendResources(std::string& executable, const std::vector<NamedResource>& resources, std::string& error) {
  if (EndsInResourceBlock(executable)) {
    error = "the stub already carries resources; start from the bare stub";
    return false;
  }
  if (!CheckResourceList(resources, error)) return false;
  uint64_t dataSize = 0;
  for (const auto& r : resources) dataSize += r.bytes.size();
  std::string index = BuildIndex(resources);
  // Checked after building, since the index size depends on the name lengths; the trailer stores
  // it in 32 bits.
  if (index.size() > kMaxIndexSize) {
    error = "too many resources";
    return false;
  }
  // Reserves once for data, index and trailer, which are appended in that order to match the
  // layout Load expects.
  executable.reserve(executable.size() + dataSize + index.size() + kResourceTrailerSize);
  for (const auto& r : resources) executable += r.bytes;
  executable += index;
  executable += BuildTrailer(index, dataSize, static_cast<uint32_t>(resources.size()));
  return true;
}

// Load runs in the constructor, so each factory returns a reader that is already parsed.
ResourceReader::ResourceReader(std::shared_ptr<const ByteSource> source) : source_(std::move(source)) { Load(); }

// O_CLOEXEC keeps the descriptor out of launched programs, and the regular-file check refuses
// directories and devices. On failure the reader gets an EmptySource, whose Load leaves problem_
// empty; problem_ is then set here.
ResourceReader ResourceReader::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::string why = fd < 0 ? std::strerror(errno) : "not a regular file";
    if (fd >= 0) ::close(fd);
    ResourceReader reader(std::make_shared<EmptySource>());
    reader.problem_ = "cannot read " + path + ": " + why;
    return reader;
  }
  return ResourceReader(std::make_shared<FileSource>(fd, static_cast<uint64_t>(st.st_size)));
}

ResourceReader ResourceReader::FromBytes(std::string bytes) {
  return ResourceReader(std::make_shared<MemorySource>(std::move(bytes)));
}

ResourceReader ResourceReader::FromView(std::string_view bytes) {
  return ResourceReader(std::make_shared<MemorySource>(bytes));
}

// stubSize_ starts as the whole file and becomes blockStart only when every check passes, so a
// damaged block leaves StubSize covering the whole file.
void ResourceReader::Load() {
  const uint64_t fileSize = source_->Size();
  stubSize_ = fileSize;
  std::string trailerBytes;
  // A file shorter than a trailer, or whose last bytes lack the magic, has no block. TailProblem
  // then tells a bare program from a damaged one.
  if (fileSize < kResourceTrailerSize ||
      !source_->ReadAt(fileSize - kResourceTrailerSize, kResourceTrailerSize, trailerBytes) ||
      std::string_view(trailerBytes).substr(kResourceTrailerSize - kResourceMagic.size()) != kResourceMagic) {
    problem_ = TailProblem(*source_);  // empty for a bare file
    return;
  }
  Trailer t = ParseTrailer(trailerBytes);
  if (problem_ = TrailerProblem(t, fileSize); !problem_.empty()) return;
  // This cannot underflow, since TrailerProblem checked blockSize against the room before the
  // trailer. For a 1241-byte file with blockSize 201, the block starts at 1000.
  const uint64_t blockStart = fileSize - kResourceTrailerSize - t.blockSize;
  std::string index;
  if (!source_->ReadAt(blockStart + t.indexOffset, t.indexSize, index)) {
    problem_ = "cannot read the resource index";
    return;
  }
  // The checksum is checked before any entry is parsed, so the loop below only ever works on an
  // index that matches its trailer.
  if (TrailerChecksum(index, trailerBytes) != t.checksum) {
    problem_ = "resource index checksum does not match (damaged file)";
    return;
  }
  std::vector<ResourceEntry> entries;
  std::vector<std::string_view> names;
  platform::ByteCursor cursor(index);
  for (uint32_t i = 0; i < t.count; ++i) {
    uint16_t nameLength = 0;
    ResourceEntry e;
    std::string_view name;
    if (!cursor.Read(nameLength) || !cursor.Read(e.type) || !cursor.Read(e.crc32) || !cursor.Read(e.offset) ||
        !cursor.Read(e.size) || !cursor.ReadBytes(nameLength, name)) {
      problem_ = "resource index ends inside entry " + std::to_string(i);
      return;
    }
    if (!IsValidResourceName(name)) {
      problem_ = "resource index holds an invalid name";
      return;
    }
    // Entry bytes must lie in the data part of the block, before the index. The check uses a
    // subtraction so offset + size cannot overflow: with indexOffset 150, offset 100 and size 60
    // fail.
    if (e.offset > t.indexOffset || e.size > t.indexOffset - e.offset) {
      problem_ = "resource " + std::string(name) + " lies outside the resource block";
      return;
    }
    e.name = std::string(name);
    // Index offsets count from the block's start, while stored ones count from the file's start,
    // which ReadEntry expects.
    e.offset += blockStart;
    names.push_back(name);
    entries.push_back(std::move(e));
  }
  // Every index byte must belong to one of the count entries.
  if (cursor.Remaining() != 0) {
    problem_ = "resource index has trailing bytes";
    return;
  }
  if (HasDuplicateNames(names)) {
    problem_ = "resource index repeats a name";
    return;
  }
  // entries_ is set only here, so any problem leaves the reader without resources.
  entries_ = std::move(entries);
  stubSize_ = blockStart;
}

// The search is linear and case-insensitive. Load rejects repeated names, so at most one entry can
// match.
const ResourceEntry* ResourceReader::Find(std::string_view name) const {
  for (const auto& e : entries_)
    if (SameResourceName(e.name, name)) return &e;
  return nullptr;
}

ResourceData ResourceReader::Read(std::string_view name) const {
  if (const ResourceEntry* e = Find(name)) return ReadEntry(*e);
  ResourceData data;
  data.status = ResourceStatus::kNotFound;
  data.error = "Resource " + std::string(name) + " not found";
  return data;
}

ResourceData ResourceReader::ReadEntry(const ResourceEntry& entry) const {
  ResourceData data;
  // Bounds are checked again against the source because the caller passes the entry in. The size_t
  // check matters where size_t is 32 bits.
  if (entry.offset > source_->Size() || entry.size > source_->Size() - entry.offset ||
      entry.size > std::numeric_limits<size_t>::max()) {
    data.status = ResourceStatus::kDamaged;
    data.error = "resource " + entry.name + " lies outside the file";
    return data;
  }
  if (!source_->ReadAt(entry.offset, static_cast<size_t>(entry.size), data.bytes)) {
    data.status = ResourceStatus::kIoError;
    data.error = "cannot read resource " + entry.name;
    // Bytes are cleared on every failure, so callers never get partial or damaged data.
    data.bytes.clear();
    return data;
  }
  if (Crc32(data.bytes) != entry.crc32) {
    data.status = ResourceStatus::kDamaged;
    data.error = "resource " + entry.name + " is damaged (checksum does not match)";
    data.bytes.clear();
    return data;
  }
  data.status = ResourceStatus::kOk;
  return data;
}

bool ResourceReader::ReadEntryPart(const ResourceEntry& entry, uint64_t offset, size_t length, std::string& out) const {
  // Uses the same file bounds as ReadEntry, and the part must also lie inside the entry: for a
  // 100-byte entry, offset 90 and length 20 fail.
  if (entry.offset > source_->Size() || entry.size > source_->Size() - entry.offset || offset > entry.size ||
      length > entry.size - offset)
    return false;
  return source_->ReadAt(entry.offset + offset, length, out);
}

// Each entry is read whole into memory, one at a time, in index order.
bool ResourceReader::VerifyAll(std::string& error) const {
  for (const auto& e : entries_) {
    ResourceData data = ReadEntry(e);
    if (!data.ok()) {
      error = data.error;
      return false;
    }
  }
  return true;
}

int64_t BareStubSize(std::string_view fileBytes) {
  // Without the magic there is no block, and the whole file is the stub. With it, any problem,
  // such as an unsupported version, gives -1.
  if (!EndsInResourceBlock(fileBytes)) return static_cast<int64_t>(fileBytes.size());
  ResourceReader reader = ResourceReader::FromView(fileBytes);
  if (!reader.Problem().empty()) return -1;
  return static_cast<int64_t>(reader.StubSize());
}

// A missing file becomes a reader with no entries, so it surfaces as kNotFound with the not-found
// message.
std::string LoadResource(const std::string& executablePath, std::string_view name) {
  ResourceReader reader = ResourceReader::Open(executablePath);
  ResourceData data = reader.Read(name);
  if (!data.ok()) throw ResourceError(data.status, data.error);
  return std::move(data.bytes);
}

}  // namespace lf::projector
