/*
 * Exercises the runtime bundle format end to end. BuildRuntimeBundle packs a folder,
 * ListRuntimeBundle and CheckRuntimeBundle read the result back, and UnpackRuntimeBundle writes it
 * out again. IsSafeBundlePath decides which entry names may exist at all. Forge writes bundles
 * field by field, so tests can declare paths, sizes and compression the builder would never
 * produce, and then expect checking or unpacking to refuse them. The unpack tests require a
 * refused bundle to leave its destination absent, so validation has to finish before any file is
 * created.
 */
#include "projector/runtime_bundle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <map>
#include <optional>
#include <random>

#include "files.h"
#include "platform/little_endian.h"

namespace lf::projector {
namespace {

namespace fs = std::filesystem;
using lf::testing::ReadFile;
using lf::testing::TempDir;
using lf::testing::WriteFile;

// The generator has a fixed seed, so every call with the same n returns the same bytes. Five
// thousand of them make a file deflate cannot shrink, which the listing expects to stay stored.
std::string RandomBytes(size_t n) {
  std::mt19937 gen(42);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen());
  return bytes;
}

// A small runtime folder: text, a compressible and an incompressible file, an empty file,
// an executable, and nested folders.
std::map<std::string, std::string> MakeRuntime(const fs::path& dir) {
  // std::map keeps the keys ordered, and the listing test relies on that order. "README.md" sorts
  // first because uppercase letters come before lowercase ones in byte order.
  std::map<std::string, std::string> files = {
      {"README.md", "runtime\n"},       {"core/deep/big.wasm", std::string(200000, 'w') + "tail"},
      {"noise.bin", RandomBytes(5000)}, {"empty", ""},
      {"tool.sh", "#!/bin/sh\n"},
  };
  for (const auto& [path, bytes] : files) {
    fs::create_directories((dir / path).parent_path());
    WriteFile(dir / path, bytes);
  }
  ::chmod((dir / "tool.sh").c_str(), 0755);
  return files;
}

TEST(RuntimeBundle, RoundTripKeepsBytesAndExecuteBits) {
  TempDir tmp;
  auto files = MakeRuntime(tmp.path() / "src");
  projector::BundleStats stats;
  std::string bundle, error;
  ASSERT_TRUE(projector::BuildRuntimeBundle(tmp.path() / "src", bundle, error, &stats)) << error;
  EXPECT_EQ(stats.files, files.size());
  // The 200000 repeated bytes dominate the input, so staying under 50000 is only possible if that
  // file was compressed.
  EXPECT_LT(bundle.size(), 50000u);  // the big file is deflated

  std::vector<projector::BundleFileInfo> listed;
  ASSERT_TRUE(projector::ListRuntimeBundle(bundle, listed, error)) << error;
  ASSERT_EQ(listed.size(), files.size());
  auto file = files.begin();
  // The bundle must list its entries in the sorted order of the map, so the map iterator advances
  // in step with the listing.
  for (const auto& info : listed) {
    EXPECT_EQ(info.path, (file++)->first);
    if (info.path == "noise.bin") {
      EXPECT_EQ(info.method, BundleMethod::kStored);
    }
    if (info.path == "core/deep/big.wasm") {
      EXPECT_EQ(info.method, BundleMethod::kDeflated);
    }
  }
  EXPECT_TRUE(projector::CheckRuntimeBundle(bundle, error)) << error;

  // Unpacking into a folder that already holds the first round's output must overwrite each file,
  // not fail or keep the old content.
  for (int round = 0; round < 2; ++round) {  // the second round replaces the files
    ASSERT_TRUE(projector::UnpackRuntimeBundle(bundle, tmp.path() / "out/runtime", error)) << error;
    for (const auto& [path, bytes] : files) EXPECT_EQ(ReadFile(tmp.path() / "out/runtime" / path), bytes) << path;
  }
  struct stat st {};
  ASSERT_EQ(::stat((tmp.path() / "out/runtime/tool.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0100, 0100u);
  ASSERT_EQ(::stat((tmp.path() / "out/runtime/README.md").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  // A leftover with the .lfpart suffix, like the one an interrupted install leaves, must not
  // remain after a finished unpack.
  EXPECT_FALSE(fs::exists(tmp.path() / "out/runtime/tool.sh.lfpart"));
}

TEST(RuntimeBundle, BuildNeedsAFolderWithFiles) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "empty/sub");
  std::string bundle, error;
  EXPECT_FALSE(projector::BuildRuntimeBundle(tmp.path() / "absent", bundle, error));
  EXPECT_NE(error.find("does not exist"), std::string::npos);
  EXPECT_FALSE(projector::BuildRuntimeBundle(tmp.path() / "empty", bundle, error));
  EXPECT_NE(error.find("no files"), std::string::npos);
}

TEST(RuntimeBundle, SafePaths) {
  // A ".." or "." inside a name is allowed; only whole components equal to them are refused.
  for (const char* path : {"a", "a/b.c", "..a", "a..b", "a/.hidden", "sp ace/x"})
    EXPECT_TRUE(projector::IsSafeBundlePath(path)) << path;
  // Refused cases: empty and absolute paths, "." and ".." components, empty components from a
  // doubled or trailing slash, backslashes, and control bytes including an embedded NUL. A
  // 4097-byte path and a 256-byte component are refused too.
  for (const std::string& path :
       {std::string(), std::string("/etc/passwd"), std::string("../x"), std::string("a/../b"), std::string("a/./b"),
        std::string("."), std::string("a//b"), std::string("a/"), std::string("a\\b"), std::string("a\nb"),
        std::string("a\0b", 3), std::string(4097, 'p'), "d/" + std::string(256, 'c')}) {
    EXPECT_FALSE(projector::IsSafeBundlePath(path)) << ::testing::PrintToString(path);
  }
}

// Writes a bundle by hand so that it can say anything.
struct ForgedFile {
  std::string path;
  std::string bytes;  // what the file holds
  bool deflate = false;
  std::optional<uint64_t> size = std::nullopt;  // declared size, if not bytes.size()
};

// Writes the magic, the version and the entry count. Then, per entry: 16-bit path length, 16-bit
// method (1 deflated, 0 stored), 32-bit mode, 64-bit declared size, 64-bit stored size, and CRC-32
// of the uncompressed bytes. The path and stored bytes follow, and all numbers are little endian.
std::string Forge(const std::vector<ForgedFile>& files) {
  std::string bundle(projector::kBundleMagic);
  platform::PutLittleEndian<uint32_t>(bundle, projector::kBundleFormatVersion);
  platform::PutLittleEndian<uint32_t>(bundle, static_cast<uint32_t>(files.size()));
  for (const auto& f : files) {
    std::string stored = f.bytes;
    if (f.deflate) {
      // compressBound gives the worst-case output size, so the buffer is sized first and then
      // trimmed to the length compress reports.
      uLongf length = compressBound(f.bytes.size());
      stored.resize(length);
      compress(reinterpret_cast<Bytef*>(stored.data()), &length, reinterpret_cast<const Bytef*>(f.bytes.data()),
               f.bytes.size());
      stored.resize(length);
    }
    platform::PutLittleEndian<uint16_t>(bundle, static_cast<uint16_t>(f.path.size()));
    platform::PutLittleEndian<uint16_t>(bundle, f.deflate ? 1 : 0);
    platform::PutLittleEndian<uint32_t>(bundle, 0644);
    // The declared size may be set apart from the real bytes, while the CRC below is always taken
    // over the real bytes.
    platform::PutLittleEndian<uint64_t>(bundle, f.size.value_or(f.bytes.size()));
    platform::PutLittleEndian<uint64_t>(bundle, stored.size());
    platform::PutLittleEndian<uint32_t>(
        bundle, static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(f.bytes.data()), static_cast<uInt>(f.bytes.size()))));
    bundle += f.path + stored;
  }
  return bundle;
}

TEST(RuntimeBundle, BadIndexesAreRefusedBeforeAnythingIsWritten) {
  TempDir tmp;
  std::string soundError;
  // A sound forged bundle, with a deflated entry, must unpack; this shows the refusals below come
  // from the index and not from Forge itself.
  ASSERT_TRUE(
      projector::UnpackRuntimeBundle(Forge({{"ok.txt", "fine"}, {"d/x", "deflated", true}}), tmp / "sound", soundError))
      << soundError;
  EXPECT_EQ(ReadFile(tmp.path() / "sound/d/x"), "deflated");

  struct Case {
    const char* what;
    std::vector<ForgedFile> files;
  };
  // Every bad entry follows a valid one. An unpacker that wrote entries as it read them would
  // already have created ok.txt.
  std::vector<Case> cases = {
      {"parent folder", {{"ok.txt", "x"}, {"../escape.txt", "x"}}},
      {"absolute path", {{"ok.txt", "x"}, {"/tmp/escape.txt", "x"}}},
      {"same path twice", {{"ok.txt", "x"}, {"ok.txt", "y"}}},
      {"file and folder", {{"ok.txt", "x"}, {"ok.txt/inner", "y"}}},
      {"folder and file", {{"a/b", "x"}, {"a", "y"}}},
  };
  for (const auto& c : cases) {
    // Each case gets its own destination, named by its position in the vector: dest-0, dest-1 and
    // so on.
    std::string dest = tmp / (std::string("dest-") + std::to_string(&c - cases.data()));
    std::string error;
    EXPECT_FALSE(projector::UnpackRuntimeBundle(Forge(c.files), dest, error)) << c.what;
    EXPECT_NE(error, "") << c.what;
    // After a refusal nothing may exist, not even the destination folder.
    EXPECT_FALSE(fs::exists(dest)) << c.what;
  }
  // "../escape.txt" under dest-0 would land here, in the temporary folder itself.
  EXPECT_FALSE(fs::exists(tmp.path() / "escape.txt"));
}

TEST(RuntimeBundle, DamagedBundlesAreRefused) {
  std::string error;
  const std::string sound = Forge({{"a.txt", "stored bytes"}, {"b.js", std::string(3000, 'b'), true}});
  ASSERT_TRUE(projector::CheckRuntimeBundle(sound, error)) << error;
  // Every proper prefix, from the empty string to one byte short, must be refused.
  for (size_t length = 0; length < sound.size(); ++length) {
    EXPECT_FALSE(projector::CheckRuntimeBundle(sound.substr(0, length), error)) << "cut at " << length;
  }
  EXPECT_FALSE(projector::CheckRuntimeBundle(sound + "x", error));
  // b.js is the last entry, so its stored zlib stream starts right after its path and ends at the
  // bundle's final byte.
  const size_t stream = sound.find("b.js") + 4;
  for (size_t pos : {stream, stream + 2, sound.size() - 1}) {  // zlib header, deflate data, Adler-32
    std::string flipped = sound;
    flipped[pos] ^= 0x40;
    EXPECT_FALSE(projector::CheckRuntimeBundle(flipped, error)) << "byte " << pos;
  }
  std::string flipped = sound;
  // Flipping one stored byte leaves every length intact, so only the CRC can catch it, and the
  // error must name the entry.
  flipped[flipped.find("stored bytes")] ^= 0x01;
  EXPECT_FALSE(projector::CheckRuntimeBundle(flipped, error));
  EXPECT_NE(error.find("a.txt"), std::string::npos);

  // A deflated file that unpacks to more than it declares stops at the declared size.
  EXPECT_FALSE(projector::CheckRuntimeBundle(Forge({{"bomb", std::string(1 << 20, 'z'), true, 10}}), error));
  // A stream that inflates to 3 bytes while declaring 10 is refused as well.
  EXPECT_FALSE(projector::CheckRuntimeBundle(Forge({{"short", "abc", true, 10}}), error));
  EXPECT_FALSE(projector::CheckRuntimeBundle("LFRTBNDL\x02\0\0\0\0\0\0\0", error));
  EXPECT_FALSE(projector::CheckRuntimeBundle("not a bundle", error));
}

TEST(RuntimeBundle, SymbolicLinksInTheDestinationAreNotFollowed) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "dest");
  fs::create_directories(tmp.path() / "outside");
  // dest/lib is a link to a folder outside the destination, so writing lib/x.js through it would
  // put the file into outside.
  fs::create_directory_symlink(tmp.path() / "outside", tmp.path() / "dest/lib");
  std::string error;
  EXPECT_FALSE(projector::UnpackRuntimeBundle(Forge({{"lib/x.js", "x"}}), tmp / "dest", error));
  EXPECT_NE(error.find("in the way"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(tmp.path() / "outside"));
}

}  // namespace
}  // namespace lf::projector
