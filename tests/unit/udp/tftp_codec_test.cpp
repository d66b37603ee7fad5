// The TFTP packet codec, netascii and the server's confinement to its folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "net/udp/tftp_packet.h"
#include "net/udp/tftp_root.h"

namespace {

namespace udp = lf::net::udp;
namespace fs = std::filesystem;
using namespace std::string_literals;

// A request is a two-byte big-endian opcode followed by NUL-terminated strings: the file, the
// mode, then option name and value pairs. The s suffix keeps the embedded NULs inside the expected
// string.
TEST(TftpPacket, RequestsCarryModeAndOptionsBothWays) {
  const std::string wire = udp::EncodeRequest(udp::Opcode::kReadRequest, {"dir/f.bin", "octet", {{"blksize", "1428"}}});
  EXPECT_EQ(wire,
            "\0\x01"s
            "dir/f.bin\0octet\0blksize\0"
            "1428\0"s);
  // The mode comes back lowercased, so "NetASCII" reads as "netascii". A lookup for "blksize" also
  // finds the option that was sent as "BLKSIZE".
  auto p = udp::Decode(
      "\0\x02"
      "F\0NetASCII\0BLKSIZE\0"
      "8\0tsize\0"
      "0\0"s);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->opcode, udp::Opcode::kWriteRequest);
  EXPECT_EQ(p->request.file, "F");
  EXPECT_EQ(p->request.mode, "netascii");
  EXPECT_EQ(udp::FindOption(p->request.options, "blksize"), "8");
  EXPECT_EQ(udp::FindOption(p->request.options, "tsize"), "0");
}

TEST(TftpPacket, DataAckErrorAndOptionAck) {
  // A DATA packet's bytes point into the datagram, which must outlive them.
  const std::string datagram = udp::EncodeData(65535, "abc");
  auto data = udp::Decode(datagram);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->block, 65535);
  EXPECT_EQ(data->data, "abc");
  // A DATA packet with no bytes still decodes, since that is how a transfer whose length is a
  // multiple of the block size ends.
  const std::string emptyDatagram = udp::EncodeData(7, "");
  auto empty = udp::Decode(emptyDatagram);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->data, "");
  auto ack = udp::Decode(udp::EncodeAck(258));
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->block, 258);
  auto error = udp::Decode(udp::EncodeError(udp::kAccessViolation, "no"));
  ASSERT_TRUE(error);
  // kAccessViolation goes on the wire as error code 2.
  EXPECT_EQ(error->errorCode, 2);
  EXPECT_EQ(error->message, "no");
  auto oack = udp::Decode(udp::EncodeOptionAck({{"blksize", "512"}}));
  ASSERT_TRUE(oack);
  EXPECT_EQ(udp::FindOption(oack->options, "blksize"), "512");
}

TEST(TftpPacket, MalformedPacketsAreRefused) {
  // These are refused in turn: nothing, a lone byte, unknown opcode 9, a name without its NUL, a
  // name with no mode, an empty name, an option with no value, a DATA packet shorter than its
  // four-byte header, an ACK with a stray extra byte, and an OACK option with no value.
  for (const std::string& bad : {""s, "\0"s, "\0\x09xx"s, "\0\x01name"s, "\0\x01name\0"s, "\0\x01\0octet\0"s,
                                 "\0\x01n\0octet\0blksize\0"s, "\0\x03\0"s, "\0\x04\0\x01\0"s, "\0\x06opt\0"s})
    EXPECT_FALSE(lf::net::udp::Decode(bad)) << testing::PrintToString(bad);
}

// Values below 8, negatives included, rise to 8. Values above 65464 fall to it, even when they
// overflow any integer type. Text that is not a number, or is empty, gives nullopt.
TEST(TftpPacket, BlockSizeIsClampedTo8Through65464) {
  EXPECT_EQ(udp::ClampedBlockSize("1"), 8);
  EXPECT_EQ(udp::ClampedBlockSize("-3"), 8);
  EXPECT_EQ(udp::ClampedBlockSize("1468"), 1468);
  EXPECT_EQ(udp::ClampedBlockSize("65465"), 65464);
  EXPECT_EQ(udp::ClampedBlockSize("99999999999999999999999"), 65464);
  EXPECT_EQ(udp::ClampedBlockSize("12x"), std::nullopt);
  EXPECT_EQ(udp::ClampedBlockSize(""), std::nullopt);
}

TEST(Netascii, LineEndsBothWaysAcrossBlockBoundaries) {
  // LF becomes CR LF and a lone CR becomes CR NUL. In "\r\n" the CR becomes CR NUL and the LF
  // becomes CR LF, so "c\r\n" comes out as c, CR, NUL, CR, LF.
  EXPECT_EQ(udp::ToNetascii("a\nb\rc\r\n"), "a\r\nb\r\0c\r\0\r\n"s);
  const std::string wire = udp::ToNetascii("one\ntwo\rthree\n");
  // Cut after every byte: a CR at the end of one block must wait for the next.
  udp::NetasciiDecoder decoder;
  std::string text;
  for (char c : wire) text += decoder.Decode(std::string(1, c));
  text += decoder.Finish();
  EXPECT_EQ(text, "one\ntwo\rthree\n");
  // A CR at the very end could still start a pair, so Decode holds it back; Finish then releases
  // it as it stands.
  udp::NetasciiDecoder trailing;
  std::string last = trailing.Decode("x\r");
  last += trailing.Finish();
  EXPECT_EQ(last, "x\r");
}

// Each run builds root/sub/in.txt beside outside/secret. Root also holds three links: away to the
// outside folder and link to the secret, both absolute, and near, a relative link to sub/in.txt.
class TftpRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps runs in separate processes apart.
    base_ = fs::temp_directory_path() / ("tftp_root_" + std::to_string(getpid()));
    fs::create_directories(base_ / "root/sub");
    fs::create_directories(base_ / "outside");
    std::ofstream(base_ / "root/sub/in.txt") << "x";
    std::ofstream(base_ / "outside/secret") << "s";
    fs::create_symlink(base_ / "outside", base_ / "root/away");
    fs::create_symlink(base_ / "outside/secret", base_ / "root/link");
    fs::create_symlink("sub/in.txt", base_ / "root/near");
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
};

TEST_F(TftpRoot, NamesThatLeaveTheFolderAreRefused) {
  const fs::path root = base_ / "root";
  // Refused names include the empty name, absolute paths, any climb out with "..", backslashes,
  // and any name that leaves the root through a link. That covers a new file inside the linked
  // folder.
  for (const char* refused : {"", "/etc/passwd", "../outside/secret", "sub/../../outside/secret", "sub\\in.txt",
                              "away/secret", "link", "away/new-file", ".."}) {
    EXPECT_EQ(udp::ConfineToRoot(root, refused), std::nullopt) << refused;
  }
  // An accepted name comes back as a canonical path. A link is followed to its target, a file that
  // does not exist yet is allowed, and a leading "./" disappears.
  EXPECT_EQ(udp::ConfineToRoot(root, "sub/in.txt"), fs::canonical(root) / "sub/in.txt");
  EXPECT_EQ(udp::ConfineToRoot(root, "near"), fs::canonical(root) / "sub/in.txt");  // a link that stays inside
  EXPECT_EQ(udp::ConfineToRoot(root, "new.bin"), fs::canonical(root) / "new.bin");
  EXPECT_EQ(udp::ConfineToRoot(root, "./sub/in.txt"), fs::canonical(root) / "sub/in.txt");
}

}  // namespace
