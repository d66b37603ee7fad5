// The engine resource: its header, and the unpacker that writes the record stream into a folder
// as it arrives, refusing what would make a wrong or unsafe engine.
#include "projector/engine_bundle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "files.h"
#include "platform/zlib_stream.h"

namespace lf::projector {
namespace {

namespace fs = std::filesystem;
using lf::testing::ReadFile;
using lf::testing::TempDir;

// One entry of a hand-built engine: its relative path, its contents and the permission bits
// written into its record, which are 0644 unless a case sets others.
struct File {
  std::string path;
  std::string bytes;
  uint32_t mode = 0644;
};

// A record is the EngineRecordHeader text followed by the raw bytes, and the header carries the
// CRC-32 of exactly those bytes, so changing any content byte afterwards makes the record fail its
// check.
std::string Record(const File& f) {
  return EngineRecordHeader(f.path, f.mode, f.bytes.size(), platform::Crc32(f.bytes)) + f.bytes;
}

// The header counts the files and adds up their sizes. For kFiles that is 4 files and 10 + 70000 +
// 0 + 5 = 70015 bytes.
EngineHeader HeaderFor(const std::vector<File>& files) {
  EngineHeader header;
  header.id = "0.1.0-test";
  header.libc = "2.36";
  for (const File& f : files) {
    ++header.files;
    header.bytes += f.bytes.size();
  }
  return header;
}

// The 70000-byte library spans many feeds, the empty file gives a record with no contents, and
// only the player carries mode 0755 for the permission check.
const std::vector<File> kFiles = {{"bin/lumenforge-player", "#!/bin/sh\n", 0755},
                                  {"lib/libQt6Core.so.6", std::string(70000, 'q')},
                                  {"empty", ""},
                                  {"licenses/qt", "LGPL\n"}};

TEST(EngineHeader, ReadsBackWhatWasWrittenAndRefusesDamage) {
  EngineHeader written = HeaderFor(kFiles);
  // Text appended after the header must be found again at payloadOffset, so the reader has to
  // report where the header ends.
  const std::string bytes = RenderEngineHeader(written) + "payload";
  EngineHeader read;
  std::string error;
  ASSERT_TRUE(ReadEngineHeader(bytes, read, error)) << error;
  EXPECT_EQ(read.id, "0.1.0-test");
  EXPECT_EQ(read.libc, "2.36");
  EXPECT_EQ(read.files, 4u);
  EXPECT_EQ(read.bytes, 70015u);
  EXPECT_EQ(bytes.substr(read.payloadOffset), "payload");

  const std::string good = RenderEngineHeader(written);
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  std::string flipped = good;
  flipped[14] ^= 1;  // a byte of the id
  // The id changes only after good was rendered, so good keeps a valid id. RenderEngineHeader
  // writes "../x" without complaint, which leaves ReadEngineHeader to refuse it.
  written.id = "../x";
  // The first eight bytes are the tag and the next four a little-endian format number. Losing one
  // byte from the end, or one flipped bit, must read as damage.
  const std::vector<Case> cases = {
      {"not an engine", "LFRESBLK" + good.substr(8), "not an engine"},
      {"a later format", good.substr(0, 8) + std::string("\x02\0\0\0", 4) + good.substr(12), "format 2"},
      {"cut short", good.substr(0, good.size() - 1), "header is damaged"},
      {"a byte changed", flipped, "header is damaged"},
      {"an id that leaves its folder", RenderEngineHeader(written), "header is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    error.clear();
    EXPECT_FALSE(ReadEngineHeader(c.bytes, read, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// Feeds the stream in pieces of `piece` bytes; false with `error` as soon as the unpacker refuses.
bool Unpack(const EngineHeader& header, const std::string& stream, const fs::path& dest, size_t piece,
            std::string& error) {
  fs::create_directories(dest);
  EngineUnpacker unpacker(header, dest);
  // The last piece is shorter when the piece size does not divide the stream. Finish is what
  // reports a stream that ended inside a record.
  for (size_t at = 0; at < stream.size(); at += piece)
    if (!unpacker.Feed(std::string_view(stream).substr(at, piece), error)) return false;
  return unpacker.Finish(error);
}

TEST(EngineUnpacker, WritesEveryFileWhateverPiecesTheStreamComesIn) {
  std::string stream;
  for (const File& f : kFiles) stream += Record(f);
  // A piece of 1 byte splits every record header and file across calls, 7 splits them unevenly,
  // and the whole stream arrives in one call.
  for (size_t piece : {size_t{1}, size_t{7}, stream.size()}) {
    SCOPED_TRACE(piece);
    TempDir tmp;
    std::string error;
    ASSERT_TRUE(Unpack(HeaderFor(kFiles), stream, tmp.path(), piece, error)) << error;
    for (const File& f : kFiles) EXPECT_EQ(ReadFile(tmp.path() / f.path), f.bytes) << f.path;
    struct stat st {};
    ASSERT_EQ(::stat((tmp.path() / "bin/lumenforge-player").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    std::vector<EngineFile> listed;
    // The unpacker leaves a list of what it wrote, and its second entry matches the second
    // record's path, size and checksum.
    ASSERT_TRUE(ReadEngineFileList(tmp.path(), listed, error)) << error;
    ASSERT_EQ(listed.size(), kFiles.size());
    EXPECT_EQ(listed[1].path, "lib/libQt6Core.so.6");
    EXPECT_EQ(listed[1].size, 70000u);
    EXPECT_EQ(listed[1].crc32, platform::Crc32(kFiles[1].bytes));
  }
}

TEST(EngineUnpacker, RefusesAStreamThatWouldMakeAWrongEngine) {
  const File player = kFiles[0];
  std::string damaged = Record({"lib/a", "abc"});
  damaged.back() = 'x';  // the bytes no longer match their checksum
  struct Case {
    const char* what;
    std::vector<File> declared;  // what the header counts
    std::string stream;
    const char* error;
  };
  // Each stream goes in pieces of 3 into tmp/engine, so "../evil" would land at tmp/evil, which
  // the loop checks is never created.
  const std::vector<Case> cases = {
      {"a path that leaves the folder", {player}, Record({"../evil", "x"}), "unsafe file name"},
      {"an absolute path", {player}, Record({"/etc/passwd", "x"}), "unsafe file name"},
      {"the manifest, which would pass the engine unchecked",
       {player},
       Record({"engine.manifest", ""}),
       "unsafe file name"},
      {"a file given twice", {player, player}, Record(player) + Record(player), "twice"},
      {"a file where a folder goes",
       {{"lib", "x"}, {"lib/a", "y"}},
       Record({"lib", "x"}) + Record({"lib/a", "y"}),
       "below a file"},
      {"bytes that do not match", {{"lib/a", "abc"}}, damaged, "is damaged"},
      {"more bytes than the header says", {{"a", "1"}}, Record({"a", "123"}), "larger than its header says"},
      {"a stream cut inside a file", {player}, Record(player).substr(0, 25), "ends before its last file"},
      {"a stream cut inside a record header", {player, player}, Record(player) + "\x05", "ends before its last file"},
      {"more files than the header says", {player}, Record(player) + Record({"b", ""}), "more than its 1 files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    std::string error;
    // The header counts the declared files, not the stream, so records or bytes beyond that count
    // are caught against it.
    EXPECT_FALSE(Unpack(HeaderFor(c.declared), c.stream, tmp.path() / "engine", 3, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(tmp.path() / "evil"));
  }
}

}  // namespace
}  // namespace lf::projector
