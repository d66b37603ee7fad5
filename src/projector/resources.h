#pragma once
// The resource block of a packed executable: named RCDATA entries appended to the player stub.
//
//   [stub][entry bytes ...][index][trailer]
//
// The trailer has a fixed size and sits at the very end of the file, so a reader needs only
// the trailer and the index to list the entries; an entry's bytes are read when asked for.
// docs/packing.md describes the layout byte by byte.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/own_executable.h"

namespace lf::projector {

inline constexpr std::string_view kMovieResource = "FLASHRES";
inline constexpr std::string_view kSettingsResource = "INIRES";
inline constexpr std::string_view kRuntimeResource = "OCXRES";

inline constexpr std::string_view kResourceMagic = "LFRESBLK";
inline constexpr uint32_t kResourceFormatVersion = 1;
inline constexpr size_t kResourceTrailerSize = 40;
inline constexpr size_t kMaxResourceNameLength = 255;
inline constexpr uint16_t kResourceTypeRcData = 10;

// Names are 1 to 255 printable ASCII characters (space to tilde).
bool IsValidResourceName(std::string_view name);
// ASCII case-insensitive equality, as resource names are compared.
bool SameResourceName(std::string_view a, std::string_view b);

struct NamedResource {
  std::string name;
  std::string bytes;
};

// Appends a resource block holding `resources` to `executable`, which must be a bare stub.
// Returns false with `error` set for an empty list, a bad or repeated name, or a stub that
// already ends in a resource block (damaged or not).
bool AppendResources(std::string& executable, const std::vector<NamedResource>& resources, std::string& error);

// True when the bytes end in a resource trailer's magic, whether or not the block is sound.
bool EndsInResourceBlock(std::string_view fileBytes);

struct ResourceEntry {
  std::string name;
  uint16_t type = kResourceTypeRcData;
  uint64_t offset = 0;  // from the start of the file
  uint64_t size = 0;
  uint32_t crc32 = 0;  // of the entry's bytes
};

enum class ResourceStatus { kOk, kNotFound, kDamaged, kIoError };

struct ResourceData {
  ResourceStatus status = ResourceStatus::kNotFound;
  std::string bytes;
  std::string error;  // set unless kOk
  bool ok() const { return status == ResourceStatus::kOk; }
};

class ByteSource;

// Reads the resource block of a file or a byte string. A bare, truncated or damaged file
// gives a reader without resources; `Problem()` then says what was wrong (empty when the
// file simply carries no block).
class ResourceReader {
 public:
  static ResourceReader Open(const std::string& path);
  // The projector file the player reads: its own, or the one whose launcher started it.
  static ResourceReader OpenSelf() { return Open(platform::ProjectorFile()); }
  static ResourceReader FromBytes(std::string bytes);
  // Reads from bytes the caller keeps alive for the reader's whole life.
  static ResourceReader FromView(std::string_view bytes);

  bool HasResources() const { return !entries_.empty(); }
  const std::string& Problem() const { return problem_; }
  // Bytes before the resource block: the bare stub (the whole file when there is no block).
  uint64_t StubSize() const { return stubSize_; }
  const std::vector<ResourceEntry>& Entries() const { return entries_; }

  const ResourceEntry* Find(std::string_view name) const;  // ASCII case-insensitive
  ResourceData Read(std::string_view name) const;
  ResourceData ReadEntry(const ResourceEntry& entry) const;  // checks bounds and checksum
  // `length` bytes of an entry from `offset` on, for an entry too large to read at once; checks
  // the bounds only: the caller checks the entry's checksum once it has read it all.
  bool ReadEntryPart(const ResourceEntry& entry, uint64_t offset, size_t length, std::string& out) const;
  // Reads every entry and checks its checksum; false with `error` naming the first bad one.
  bool VerifyAll(std::string& error) const;

 private:
  explicit ResourceReader(std::shared_ptr<const ByteSource> source);
  void Load();

  std::shared_ptr<const ByteSource> source_;
  std::vector<ResourceEntry> entries_;
  std::string problem_;
  uint64_t stubSize_ = 0;
};

// Bare stub size of a file held in memory; -1 when it ends in a damaged block whose start
// cannot be trusted.
int64_t BareStubSize(std::string_view fileBytes);

// What a missing or unreadable resource raises where the caller wants an error to propagate.
class ResourceError : public std::runtime_error {
 public:
  ResourceError(ResourceStatus status, const std::string& message) : std::runtime_error(message), status_(status) {}
  ResourceStatus status() const { return status_; }
  bool notFound() const { return status_ == ResourceStatus::kNotFound; }

 private:
  ResourceStatus status_;
};

// Reads one resource of an executable; throws ResourceError ("Resource NAME not found" when
// the file carries no such resource).
std::string LoadResource(const std::string& executablePath, std::string_view name);

}  // namespace lf::projector
