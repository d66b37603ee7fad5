/*
 * AppendResources writes a resource block after an executable stub, and ResourceReader finds it
 * again from a file or from bytes. As Forge below builds it, the block holds the entries' bytes,
 * then an index entry per resource, then a trailer. The trailer holds the version, count, block
 * size, index offset and index size, then a CRC-32 over the index, the trailer and kResourceMagic,
 * with the magic last. The reader looks for the block only at the file's end and refuses it whole
 * when any index or trailer byte or entry bound is wrong. Entry checksums are checked as entries
 * are read. A file without a block has no resources and no problem.
 */
#include "projector/resources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <optional>

#include "files.h"
#include "platform/little_endian.h"

namespace lf::projector {
namespace {

using lf::testing::ReadFile;
using lf::testing::TempDir;
using lf::testing::WriteFile;

const std::string kStub = std::string(
                              "\x7F"
                              "ELF") +
                          std::string(60, 's');

// Byte i is i*7 cut to a char, and since 7 is odd the 10000 bytes cycle through all 256 values.
// Empty gives an entry of size zero.
std::vector<projector::NamedResource> Sample() {
  std::string binary;
  for (int i = 0; i < 10000; ++i) binary.push_back(static_cast<char>(i * 7));
  return {{"FLASHRES", "FWS\x06movie"}, {"INIRES", "NO\r\nBT1\r\n"}, {"Empty", ""}, {"OCXRES", binary}};
}

std::string Packed() {
  std::string file = kStub;
  std::string error;
  EXPECT_TRUE(projector::AppendResources(file, Sample(), error)) << error;
  return file;
}

void ExpectSample(const ResourceReader& reader) {
  ASSERT_TRUE(reader.HasResources()) << reader.Problem();
  EXPECT_EQ(reader.Problem(), "");
  // StubSize is the length before the block, which here is kStub's 4 + 60 = 64 bytes.
  EXPECT_EQ(reader.StubSize(), kStub.size());
  auto sample = Sample();
  ASSERT_EQ(reader.Entries().size(), sample.size());
  for (size_t i = 0; i < sample.size(); ++i) {
    // Entries keep the order they were appended in.
    EXPECT_EQ(reader.Entries()[i].name, sample[i].name);
    EXPECT_EQ(reader.Entries()[i].size, sample[i].bytes.size());
    projector::ResourceData data = reader.Read(sample[i].name);
    ASSERT_TRUE(data.ok()) << data.error;
    EXPECT_EQ(data.bytes, sample[i].bytes);
  }
  std::string error;
  // VerifyAll checks every entry in one call, while Read checks each entry as it returns it.
  EXPECT_TRUE(reader.VerifyAll(error)) << error;
}

TEST(ResourceBlock, RoundTripsThroughAFileAndMemory) {
  TempDir dir;
  WriteFile(dir / "packed", Packed());
  ExpectSample(ResourceReader::Open(dir / "packed"));
  ExpectSample(ResourceReader::FromBytes(Packed()));
}

TEST(ResourceBlock, NamesAreFoundWithoutRegardToCase) {
  projector::ResourceReader reader = ResourceReader::FromBytes(Packed());
  // Names match without regard to case, but a prefix or an extra character, even a trailing space,
  // does not match.
  for (const char* name : {"FLASHRES", "flashres", "FlashRes", "ocxres", "EMPTY", "iniRES"}) {
    EXPECT_TRUE(reader.Read(name).ok()) << name;
  }
  for (const char* name : {"FLASHRE", "FLASHRESS", "", "INIRES "}) {
    projector::ResourceData data = reader.Read(name);
    EXPECT_EQ(data.status, ResourceStatus::kNotFound) << name;
    EXPECT_EQ(data.error, "Resource " + std::string(name) + " not found");
  }
}

TEST(ResourceBlock, FilesWithoutABlockHaveNoResourcesAndNoProblem) {
  // None of these ends in a complete block, not even the bare eight-byte tag. Each counts entirely
  // as stub, so StubSize and BareStubSize equal its whole length.
  for (const std::string& bytes :
       {std::string(), kStub, std::string(39, 'x'), std::string(40, '\0'), std::string("LFRESBLK")}) {
    projector::ResourceReader reader = ResourceReader::FromBytes(bytes);
    EXPECT_FALSE(reader.HasResources());
    EXPECT_EQ(reader.StubSize(), bytes.size());
    EXPECT_EQ(projector::BareStubSize(bytes), static_cast<int64_t>(bytes.size()));
  }
  projector::ResourceReader missing = ResourceReader::Open("/nonexistent/lf-file");
  EXPECT_FALSE(missing.HasResources());
  // A file that cannot be opened has no resources and, unlike a blockless one, a Problem text.
  EXPECT_NE(missing.Problem(), "");
}

TEST(ResourceBlock, TruncatedOrExtendedFilesHaveNoResources) {
  const std::string packed = Packed();
  // The trailer must end the file exactly. Cutting 1 or 8 bytes, a trailer's length or half the
  // file loses the block, and so does adding one byte.
  for (size_t cut : {size_t{1}, size_t{8}, projector::kResourceTrailerSize, projector::kResourceTrailerSize + 1,
                     packed.size() / 2}) {
    EXPECT_FALSE(projector::ResourceReader::FromBytes(packed.substr(0, packed.size() - cut)).HasResources()) << cut;
  }
  EXPECT_FALSE(projector::ResourceReader::FromBytes(packed + "x").HasResources());
}

// Every byte of the index and trailer is covered: a flipped bit anywhere there loses the block.
TEST(ResourceBlock, AnyDamageToIndexOrTrailerMeansNoResources) {
  const std::string packed = Packed();
  // dataEnd is where the index begins: the 64 stub bytes plus the sizes of the four entries.
  size_t dataEnd = kStub.size();
  for (const auto& r : Sample()) dataEnd += r.bytes.size();
  for (size_t pos = dataEnd; pos < packed.size(); ++pos) {
    std::string damaged = packed;
    damaged[pos] ^= 0x10;
    projector::ResourceReader reader = ResourceReader::FromBytes(damaged);
    EXPECT_FALSE(reader.HasResources()) << "byte " << pos;
    // When the damaged file still ends in a block, the block is refused with a Problem, and
    // BareStubSize gives -1 rather than a stub length.
    if (projector::EndsInResourceBlock(damaged)) {
      EXPECT_NE(reader.Problem(), "") << "byte " << pos;
      EXPECT_EQ(projector::BareStubSize(damaged), -1);
    }
  }
}

TEST(ResourceBlock, DamagedEntryBytesAreReportedNotReturned) {
  std::string damaged = Packed();
  // FLASHRES is appended first, so its bytes begin right after the stub.
  damaged[kStub.size() + 2] ^= 0x01;  // inside FLASHRES
  projector::ResourceReader reader = ResourceReader::FromBytes(damaged);
  ASSERT_TRUE(reader.HasResources());
  projector::ResourceData movie = reader.Read("FLASHRES");
  EXPECT_EQ(movie.status, ResourceStatus::kDamaged);
  // A damaged entry returns no bytes at all, while the undamaged entries in the same block stay
  // readable.
  EXPECT_EQ(movie.bytes, "");
  EXPECT_TRUE(reader.Read("INIRES").ok());
  std::string error;
  EXPECT_FALSE(reader.VerifyAll(error));
  EXPECT_NE(error.find("FLASHRES"), std::string::npos);
}

// A block written by hand, with a valid checksum, so that the reader's own bounds checks
// (not the checksum) must refuse it.
struct ForgedEntry {
  std::string name;
  uint64_t offset;
  uint64_t size;
};

// The defaults forge a valid block with two entries, A = "0123" and B = "456789". Each case below
// changes one field.
struct Forged {
  std::string data = "0123456789";
  std::vector<ForgedEntry> entries = {{"A", 0, 4}, {"B", 4, 6}};
  uint32_t version = 1;
  // When left empty, the trailer counts the entries actually written.
  std::optional<uint32_t> count = std::nullopt;
  std::string indexTail = "";
  uint64_t blockSizeExtra = 0;
  int64_t indexOffsetShift = 0;
};

std::string Forge(const Forged& f) {
  std::string index;
  for (const auto& e : f.entries) {
    platform::PutLittleEndian<uint16_t>(index, static_cast<uint16_t>(e.name.size()));
    platform::PutLittleEndian<uint16_t>(index, projector::kResourceTypeRcData);
    // An entry out of range gets the CRC of no bytes, so only the reader's bounds checks can
    // refuse it. For {"A", 1, UINT64_MAX} the sum wraps to 0, the condition passes, and substr
    // clamps to "123456789", so the reader must catch the wrap itself.
    std::string_view bytes =
        e.offset + e.size <= f.data.size() ? std::string_view(f.data).substr(e.offset, e.size) : "";
    platform::PutLittleEndian<uint32_t>(
        index,
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))));
    platform::PutLittleEndian<uint64_t>(index, e.offset);
    platform::PutLittleEndian<uint64_t>(index, e.size);
    index += e.name;
  }
  index += f.indexTail;
  std::string trailer;
  platform::PutLittleEndian<uint32_t>(trailer, f.version);
  platform::PutLittleEndian<uint32_t>(trailer, f.count.value_or(static_cast<uint32_t>(f.entries.size())));
  // The block size is data plus index plus blockSizeExtra. The index offset is normally the data
  // length, and indexOffsetShift moves it.
  platform::PutLittleEndian<uint64_t>(trailer, f.data.size() + index.size() + f.blockSizeExtra);
  platform::PutLittleEndian<uint64_t>(trailer, f.data.size() + f.indexOffsetShift);
  platform::PutLittleEndian<uint32_t>(trailer, static_cast<uint32_t>(index.size()));
  // The checksum covers the index, the trailer written so far and the magic, so every forged field
  // still passes it.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(index.data()), static_cast<uInt>(index.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(trailer.data()), static_cast<uInt>(trailer.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(projector::kResourceMagic.data()),
              static_cast<uInt>(projector::kResourceMagic.size()));
  platform::PutLittleEndian<uint32_t>(trailer, static_cast<uint32_t>(crc));
  trailer += projector::kResourceMagic;
  return kStub + f.data + index + trailer;
}

TEST(ResourceBlock, ForgedIndexesAreBoundsChecked) {
  projector::ResourceReader sound = ResourceReader::FromBytes(Forge(Forged{}));
  ASSERT_TRUE(sound.HasResources()) << sound.Problem();
  // "b" finds entry B despite the case and returns data bytes 4 to 9.
  EXPECT_EQ(sound.Read("b").bytes, "456789");

  struct Case {
    const char* what;
    Forged forged;
  };
  // Entry A at 4 with size 7 ends at 11, past the 10 data bytes. A count of 3 or 1 disagrees with
  // the 2 entries in the index.
  std::vector<Case> cases = {
      {"entry past the data", {.entries = {{"A", 4, 7}}}},
      {"offset past the data", {.entries = {{"A", 11, 0}}}},
      {"size that wraps around", {.entries = {{"A", 1, UINT64_MAX}}}},
      {"repeated name", {.entries = {{"A", 0, 1}, {"a", 1, 1}}}},
      {"control character in a name", {.entries = {{"A\n", 0, 1}}}},
      {"empty name", {.entries = {{"", 0, 1}}}},
      {"count beyond the index", {.count = 3}},
      {"huge count", {.count = UINT32_MAX}},
      {"count short of the index", {.count = 1}},
      {"bytes after the last entry", {.indexTail = "zz"}},
      {"block larger than the file", {.blockSizeExtra = 1000}},
      {"index not before the trailer", {.indexOffsetShift = -1}},
      {"unknown version", {.version = 2}},
  };
  for (const auto& c : cases) {
    projector::ResourceReader reader = ResourceReader::FromBytes(Forge(c.forged));
    EXPECT_FALSE(reader.HasResources()) << c.what;
    EXPECT_NE(reader.Problem(), "") << c.what;
  }
}

TEST(ResourceBlock, AppendRefusesBadListsAndPackedStubs) {
  std::string damagedBlock = Packed();
  // Flips the last index byte, just before the trailer. The magic survives, so the stub still
  // counts as already carrying resources.
  damagedBlock[damagedBlock.size() - projector::kResourceTrailerSize - 1] ^= 1;
  struct Case {
    const char* what;
    std::string stub;
    std::vector<projector::NamedResource> resources;
    const char* message;
  };
  std::vector<Case> cases = {
      {"empty list", kStub, {}, "no resources"},
      {"empty name", kStub, {{"", "x"}}, "invalid resource name"},
      {"name too long", kStub, {{std::string(256, 'N'), "x"}}, "invalid resource name"},
      {"line break in a name", kStub, {{"A\nB", "x"}}, "invalid resource name"},
      {"non-ASCII name", kStub, {{"R\xC3\xA9S", "x"}}, "invalid resource name"},
      {"names equal but for case", kStub, {{"INIRES", "a"}, {"iniRes", "b"}}, "repeat"},
      {"packed stub", Packed(), {{"X", "x"}}, "already carries resources"},
      {"stub with a damaged block", damagedBlock, {{"X", "x"}}, "already carries resources"},
  };
  for (auto& c : cases) {
    std::string file = c.stub;
    std::string error;
    EXPECT_FALSE(projector::AppendResources(file, c.resources, error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    // Each refused append leaves the file exactly as it was.
    EXPECT_EQ(file, c.stub) << c.what;
  }
  std::string longest = kStub;
  std::string error;
  // A name of 255 characters is accepted, while 256 was refused above.
  EXPECT_TRUE(projector::AppendResources(longest, {{std::string(255, 'N'), "x"}}, error)) << error;
}

TEST(ResourceBlock, BareStubSizeLetsAPackedFileBeRepacked) {
  const std::string packed = Packed();
  ASSERT_EQ(projector::BareStubSize(packed), static_cast<int64_t>(kStub.size()));
  std::string again = packed.substr(0, static_cast<size_t>(projector::BareStubSize(packed)));
  std::string error;
  ASSERT_TRUE(projector::AppendResources(again, Sample(), error)) << error;
  // Cutting to BareStubSize and appending the same list gives the packed file back byte for byte.
  EXPECT_EQ(again, packed);
}

TEST(ResourceBlock, LoadResourceThrowsNotFoundForAMissingResource) {
  TempDir dir;
  std::string file = kStub;
  std::string error;
  ASSERT_TRUE(projector::AppendResources(file, {{"FLASHRES", "m"}}, error));
  WriteFile(dir / "exe", file);
  // LoadResource also matches names without regard to case.
  EXPECT_EQ(projector::LoadResource(dir / "exe", "flashres"), "m");
  // A missing resource and a missing file both throw the same not-found error.
  for (const std::string& path : {dir / "exe", dir / "absent"}) {
    try {
      projector::LoadResource(path, "OCXRES");
      ADD_FAILURE() << "no error for " << path;
    } catch (const ResourceError& e) {
      EXPECT_TRUE(e.notFound());
      EXPECT_STREQ(e.what(), "Resource OCXRES not found");
    }
  }
}

}  // namespace
}  // namespace lf::projector
