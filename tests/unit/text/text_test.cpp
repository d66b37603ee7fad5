// Case-insensitive search and replace, and the Blowfish text commands, through the console.
#include <gtest/gtest.h>

#include "sandbox.h"

namespace {

using namespace lf::testing;
namespace fs = std::filesystem;

// Each case names what it shows, lists the console lines sent and the events expected in order;
// every call here writes its result to r and then reports done. Matching ignores case, so
// replacing "a" in "AbA" hits all three letters and gives "bbb", and in "aa" each of the two
// matches becomes "aA" once, giving "aAaA". Positions are 1-based: "LO" in "hello" starts at the
// fourth letter, so 4.
TEST(TextCommands, ReplaceAndPosition) {
  Sandbox box;
  // In the last case the first character takes four UTF-8 bytes but two UTF-16 units, so "a" sits
  // at 3 and "B", matching "b", at 4. In the non-ASCII position case the match follows four
  // one-byte characters, one two-byte character, "e" and a space, so it begins at position 8
  // though at byte 9.
  box.RunCases({
      {"every occurrence, in any case",
       {Call("stringreplace", R"("AbA","a","b",r)")},
       {Set("r", "bbb"), Done("stringreplace")}},
      {"an empty pattern leaves the text as it is",
       {Call("stringreplace", R"("AbA","","x",r)")},
       {Set("r", "AbA"), Done("stringreplace")}},
      {"the replacement may hold the pattern; it is not searched again",
       {Call("stringreplace", R"("aa","A","aA",r)")},
       {Set("r", "aAaA"), Done("stringreplace")}},
      {"case folding beyond ASCII",
       {Call("stringreplace", "\"\xC3\x84pfel \xC3\xA4pfel\",\"\xC3\xA4\",\"A\",r"),
        Call("stringposition",
             "\"stra\xC3\x9F"
             "e \xC3\x96L\",\"\xC3\xB6l\",r")},
       {Set("r", "Apfel Apfel"), Done("stringreplace"), Set("r", "8"), Done("stringposition")}},
      {"1-based; 0 when missing or empty",
       {Call("stringposition", R"("hello","LO",r)"), Call("stringposition", R"("hello","x",r)"),
        Call("stringposition", R"("hello","",r)"), Call("stringposition", R"("","a",r)")},
       {Set("r", "4"), Done("stringposition"), Set("r", "0"), Done("stringposition"), Set("r", "0"),
        Done("stringposition"), Set("r", "0"), Done("stringposition")}},
      {"positions count UTF-16 units: a character outside the BMP counts two",
       {Call("stringposition",
             "\"\xF0\x9F\x98\x80"
             "aB\",\"b\",r")},
       {Set("r", "4"), Done("stringposition")}},
  });
}

// Expected cipher texts come from an independent implementation (blowfish_reference.py).
TEST(BlowfishText, MatchesTheReferenceAndRoundTrips) {
  Sandbox box;
  // The cipher text has as many bytes as the text, so the 5 bytes of "hello" fill two Base64
  // groups, 8 characters, the last group of two bytes padded with one "=". A wrong pass phrase
  // still yields five bytes, each written as one character, so bytes above 127 appear as two-byte
  // UTF-8 sequences: four of them and a "." here. Bad input loses only the "!" and the space,
  // leaving "zf9/n7k=", which decrypts to "hello"; "*" alone leaves nothing and gives "".
  box.RunCases({
      {"5 bytes give 8 Base64 characters ending in one =; the same twice",
       {Call("blowfishenc", R"("key","hello",r)"), Call("blowfishenc", R"("key","hello",r)")},
       {Set("r", "zf9/n7k="), Done("blowfishenc"), Set("r", "zf9/n7k="), Done("blowfishenc")}},
      {"an empty pass phrase hashes the empty string",
       {Call("blowfishenc", R"("","The quick brown fox",r)")},
       {Set("r", "Zblxb9dx3pW53Of0hibASjRAiw=="), Done("blowfishenc")}},
      {"pass phrase and text as UTF-8 bytes",
       {Call("blowfishenc",
             "\"p\xC3\xA4sswort\",\"Gr\xC3\xBC\xC3\x9F"
             "e\",r")},
       {Set("r", "9gIQSasRrg=="), Done("blowfishenc")}},
      {"the empty text gives the empty string both ways",
       {Call("blowfishenc", R"("key","",r)"), Call("blowfishdec", R"("key","",r)")},
       {Set("r", ""), Done("blowfishenc"), Set("r", ""), Done("blowfishdec")}},
      {"decrypting gives the text back",
       {Call("blowfishdec", R"("key","zf9/n7k=",r)"), Call("blowfishdec", "\"p\xC3\xA4sswort\",\"9gIQSasRrg==\",r")},
       {Set("r", "hello"), Done("blowfishdec"),
        Set("r",
            "Gr\xC3\xBC\xC3\x9F"
            "e"),
        Done("blowfishdec")}},
      {"a wrong pass phrase: other text, no error, one character per byte",
       {Call("blowfishdec", R"("kez","zf9/n7k=",r)")},
       {Set("r", "\xC3\xB6\xC3\xB5\xC2\xA5\xC3\xA9."), Done("blowfishdec")}},
      {"bad Base64 is no error: characters outside the alphabet are skipped",
       {Call("blowfishdec", R"("key","zf9/!n7k= ",r)"), Call("blowfishdec", R"("key","*",r)")},
       {Set("r", "hello"), Done("blowfishdec"), Set("r", ""), Done("blowfishdec")}},
  });
}

// Byte i holds i mod 256, so 256 bytes hold each value once in order and longer lengths repeat the
// cycle; the large file therefore begins with the same bytes as all.bin.
std::string Bytes0To255(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i % 256);
  return bytes;
}

// blowfish_reference.py's cipher text of the bytes 0 to 255 under the pass phrase "key".
const std::string kReference256 =
    "pbz4rOyiuGWa6WxTnCBGh15NmIavkggg9jd9HfSCzjjbt8F5+jPIKigBrJge7Jnq2rAr01Wygvk0oCFx8zs+a3+woOojzJnWS8s8t+HSkmngB6"
    "1QDUMyHXQQCzcwfR5yunxO3LzhRPU5LQvHE9ez46MA6OGCL5EUL2CDQXVdmnP3SCMuBGEcjpK3AsQU7kBpEUo7NzpmW/iZiPTDcUYty54NNkeX"
    "Zy+BK8OdNioAgIpHzH/nDHPnaVhZfTcjPOr+n2qeVz7mGtV3h7e5sfCOhs2aqULeK3S8DMf/6ILiwI8qo4WRHnaDiL/vYIXF/NcOIVMZ3OAE+lKf"
    "ybQBOYhDBw==";

TEST(BlowfishFiles, StreamsMatchTheReferenceAndRoundTrip) {
  Sandbox box;
  WriteFile(box.Work() / "all.bin", Bytes0To255(256));
  // Larger than one chunk read, and not a multiple of 3: pieces must join without a seam.
  const std::string big = Bytes0To255(1'000'003);
  WriteFile(box.Work() / "big.bin", big);
  // Encrypting this file onto itself must leave the cipher text of "hello" under "key" already
  // checked in the text test.
  WriteFile(box.Work() / "same.txt", "hello");
  box.RunCases({
      {"a file as the reference; back again",
       {Call("blowfishenc_file", R"("key","all.bin","all.b64")"),
        Call("blowfishdec_file", R"("key","all.b64","all.out")")},
       {Done("blowfishenc_file"), Done("blowfishdec_file")}},
      {"a large file",
       {Call("blowfishenc_file", R"("key","big.bin","big.b64")"),
        Call("blowfishdec_file", R"("key","big.b64","big.out")")},
       {Done("blowfishenc_file"), Done("blowfishdec_file")}},
      {"source and destination the same file",
       {Call("blowfishenc_file", R"("key","same.txt","same.txt")")},
       {Done("blowfishenc_file")}},
      {"a missing source, a destination that cannot be created; nothing is written",
       {Call("blowfishenc_file", R"("key","nope.bin","x.b64")"),
        Call("blowfishdec_file", R"("key","all.b64","no\folder\x.bin")")},
       {Error("blowfishenc_file", R"("key","nope.bin","x.b64")", Lux("Cannot open file nope.bin")),
        Done("blowfishenc_file"),
        Error("blowfishdec_file", R"("key","all.b64","no\folder\x.bin")", Lux(R"(Cannot create file no\folder\x.bin)")),
        Done("blowfishdec_file")}},
  });
  EXPECT_EQ(ReadFile(box.Work() / "all.b64"), kReference256);
  EXPECT_EQ(ReadFile(box.Work() / "all.out"), Bytes0To255(256));
  const std::string bigCipher = ReadFile(box.Work() / "big.b64");
  // Base64 of n bytes takes ceil(n/3)*4 characters: (1,000,003 + 2) / 3 * 4 = 1,333,340, so the
  // pieces add no bytes, no padding and no line breaks between them.
  EXPECT_EQ(bigCipher.size(), (big.size() + 2) / 3 * 4);
  EXPECT_EQ(bigCipher.find('\n'), std::string::npos);
  // The first 255 bytes, shared with all.bin, fill 85 whole groups, 340 characters; the
  // reference's last four characters encode its 256th byte alone, padded, so they cannot match the
  // large stream there.
  EXPECT_EQ(bigCipher.substr(0, 340), kReference256.substr(0, 340));
  EXPECT_TRUE(ReadFile(box.Work() / "big.out") == big);
  // The cipher text replaced the file's own contents rather than being lost or appended.
  EXPECT_EQ(ReadFile(box.Work() / "same.txt"), "zf9/n7k=");
  EXPECT_FALSE(fs::exists(box.Work() / "x.b64"));
}

}  // namespace
