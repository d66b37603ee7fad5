/*
 * Checks InjectDoAction. It puts one DoAction tag holding the given action bytes into frame 1,
 * after any leading movie-wide tags. It also rewrites the header's file length, writes compressed
 * input out uncompressed, refuses unreadable movies or actions without an End action, and reports
 * ActionScript 3 movies. TagCodes loads a result and lists its tag codes so the order can be
 * compared.
 */
#include "swf/injector.h"

#include <gtest/gtest.h>

#include "swf/header_reader.h"
#include "swf/tags.h"
#include "swf_test_util.h"

namespace lf::swf {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::ToHex;

// With these two bytes the injected tag is a 2-byte short header plus 2 bytes of body, 4 bytes in
// all.
const Bytes kActions = Hex("07 00");  // Stop, End

Bytes Movie(std::vector<Tag> tags, uint8_t version = 8) {
  MovieHeader h;
  h.version = version;
  h.frame = Rect{0, 2000, 0, 2000};
  return SerializeMovie(h, tags);
}

std::vector<uint16_t> TagCodes(const Bytes& movie) {
  SwfFile f;
  std::string error;
  EXPECT_TRUE(LoadSwf(movie, &f, &error)) << error;
  std::vector<uint16_t> codes;
  TagIterator it(f.Tags());
  TagView t;
  while (it.Next(&t)) codes.push_back(t.code);
  EXPECT_EQ(it.error(), "");
  return codes;
}

const Tag kAttributes{kTagFileAttributes, {0, 0, 0, 0}};
const Tag kBackground{kTagSetBackgroundColor, {0, 0, 0}};
const Tag kMetadata{kTagMetadata, {'m', 0}};
const Tag kShape{kTagDefineShape, {1, 0}};
const Tag kPlace{kTagPlaceObject2, {2, 1, 0, 1, 0}};
const Tag kShow{kTagShowFrame, {}};
const Tag kLabel{kTagFrameLabel, {'a', 0}};

TEST(Injector, ActionsGoAfterTheMovieWideTagsOfFrameOne) {
  struct Case {
    const char* name;
    std::vector<Tag> tags;
    std::vector<uint16_t> expected;
  };
  const Case cases[] = {
      {"after FileAttributes, background and metadata",
       {kAttributes, kBackground, kMetadata, kShape, kPlace, kShow},
       {kTagFileAttributes, kTagSetBackgroundColor, kTagMetadata, kTagDoAction, kTagDefineShape, kTagPlaceObject2,
        kTagShowFrame}},
      {"first when nothing movie-wide leads",
       {kLabel, kShape, kShow, kShow},
       {kTagDoAction, kTagFrameLabel, kTagDefineShape, kTagShowFrame, kTagShowFrame}},
      {"ahead of an empty first frame", {kBackground, kShow}, {kTagSetBackgroundColor, kTagDoAction, kTagShowFrame}},
      {"before End in a movie without frames", {kAttributes}, {kTagFileAttributes, kTagDoAction}},
      {"into an empty movie", {}, {kTagDoAction}},
  };
  for (const Case& c : cases) {
    InjectResult r = InjectDoAction(Movie(c.tags), kActions);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error;
    EXPECT_EQ(TagCodes(r.bytes), c.expected) << c.name;
    EXPECT_EQ(r.bytes.size(), Movie(c.tags).size() + 4) << c.name;
    // The last two bytes must still be the End tag, so the DoAction never lands after it.
    EXPECT_EQ(ToHex(Bytes(r.bytes.end() - 2, r.bytes.end())), "00 00") << c.name << ": End stays last";
  }
}

TEST(Injector, WritesTheActionsAndFixesTheLength) {
  const Bytes movie = Movie({kAttributes, kShape, kShow});
  InjectResult r = InjectDoAction(movie, kActions);
  ASSERT_TRUE(r.ok()) << r.error;
  SwfHeader h;
  std::string error;
  ASSERT_TRUE(ReadSwfHeader(r.bytes, &h, &error));
  EXPECT_EQ(h.fileLength, r.bytes.size());
  // The header, FileAttributes (6 bytes), then the DoAction tag.
  const long at = static_cast<long>(h.headerSize) + 6;
  // The short header packs code 12 and length 2 as 12 << 6 | 2 = 0x0302, little-endian 02 03.
  EXPECT_EQ(ToHex(Bytes(r.bytes.begin() + at, r.bytes.begin() + at + 4)), "02 03 07 00");

  Bytes longActions(100, 0x06);
  longActions.push_back(0);
  r = InjectDoAction(movie, longActions);
  ASSERT_TRUE(r.ok());
  // 101 bytes is more than a short header's length can hold, so the long form 0x3F is used with a
  // 32-bit length of 101 = 0x65.
  EXPECT_EQ(ToHex(Bytes(r.bytes.begin() + at, r.bytes.begin() + at + 6)), "3F 03 65 00 00 00");
}

TEST(Injector, CompressedMovieComesOutUncompressed) {
  const Bytes plain = Movie({kBackground, kShape, kShow}, 9);
  InjectResult fromPlain = InjectDoAction(plain, kActions);
  InjectResult fromPacked = InjectDoAction(CompressMovie(plain), kActions);
  ASSERT_TRUE(fromPacked.ok()) << fromPacked.error;
  // The result carries the FWS signature and equals the injection into the plain movie byte for
  // byte.
  EXPECT_EQ(fromPacked.bytes[0], 'F');
  EXPECT_EQ(fromPacked.bytes, fromPlain.bytes);
}

TEST(Injector, RefusesWhatItCannotRead) {
  Bytes damaged = Movie({});
  // Removing End and adding a background tag with one body byte out of three leaves frame 1
  // unreadable.
  damaged.resize(damaged.size() - 2);                 // without its End tag
  damaged.insert(damaged.end(), {0x43, 0x02, 0x00});  // a background tag whose body is cut short
  struct Case {
    const char* name;
    Bytes movie;
    Bytes actions;
    const char* message;
  };
  const Case cases[] = {
      {"not a movie", Hex("00 01 02 03 04 05 06 07 08"), kActions, "not a SWF"},
      {"frame 1 damaged", damaged, kActions, "frame 1 cannot be read"},
      {"no End action", Movie({kShow}), Hex("07"), "End action"},
      {"no actions", Movie({kShow}), {}, "End action"},
  };
  for (const Case& c : cases) {
    InjectResult r = InjectDoAction(c.movie, c.actions);
    EXPECT_FALSE(r.ok()) << c.name;
    // On refusal no bytes are returned at all, not a partial movie.
    EXPECT_TRUE(r.bytes.empty()) << c.name;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST(Injector, DamageAfterFrameOneIsCopiedAsItIs) {
  Bytes movie = Movie({kShape, kShow});
  movie.resize(movie.size() - 2);
  // Only frame 1 has to be readable; a broken tag in a later frame is copied through unchanged.
  movie.insert(movie.end(), {0x7F, 0x00, 0xFF, 0xFF});  // a broken tag in frame 2
  InjectResult r = InjectDoAction(movie, kActions);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(ToHex(Bytes(r.bytes.end() - 4, r.bytes.end())), "7F 00 FF FF");
}

TEST(Injector, ReportsActionScript3Movies) {
  // The 0x08 flag in FileAttributes marks ActionScript 3; the injection still succeeds and only
  // sets actionScript3.
  InjectResult as3 = InjectDoAction(Movie({Tag{kTagFileAttributes, {0x08, 0, 0, 0}}, kShow}, 10), kActions);
  ASSERT_TRUE(as3.ok());
  EXPECT_TRUE(as3.actionScript3);
  InjectResult as1 = InjectDoAction(Movie({kAttributes, kShow}), kActions);
  EXPECT_FALSE(as1.actionScript3);
}

}  // namespace
}  // namespace lf::swf
