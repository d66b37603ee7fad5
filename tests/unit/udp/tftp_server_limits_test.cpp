// The TFTP server against requests that must not hold it up or fill the disk: a named pipe is
// refused at once, and uploads stop at their limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "net_fixture.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::Child;
using lf::testing::FreeUdpPort;
using lf::testing::NetBridge;

// Sends each request (a read or write request, and DATA blocks for a write) and prints the
// opcode and block or error code of every answer; a generous deadline for each.
const char* kClient = R"(
import socket, struct, sys
port = int(sys.argv[1])
def answer(s):
    data, peer = s.recvfrom(2000)
    op, code = struct.unpack("!HH", data[:4])
    return op, code, peer
def read(name):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(60)
    s.sendto(b"\0\1" + name + b"\0octet\0", ("127.0.0.1", port))
    op, code, _ = answer(s)
    print("read", name.decode(), op, code)
def write(name, blocks, tsize=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(60)
    options = b"tsize\0" + str(tsize).encode() + b"\0" if tsize is not None else b""
    s.sendto(b"\0\2" + name + b"\0octet\0" + options, ("127.0.0.1", port))
    op, code, peer = answer(s)
    result = [(op, code)]
    block = 1
    while op in (4, 6) and block <= blocks:
        s.sendto(struct.pack("!HH", 3, block) + b"x" * (512 if block < blocks else 10), peer)
        op, code, peer = answer(s)
        result.append((op, code))
        block += 1
    print("write", name.decode(), result[-1][0], result[-1][1])
def read_netascii(name):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(60)
    s.sendto(b"\0\1" + name + b"\0netascii\0tsize\0" + b"0\0blksize\0" + b"8\0", ("127.0.0.1", port))
    data, peer = s.recvfrom(2000)
    fields = data[2:].split(b"\0")
    options = dict(zip(fields[0::2], fields[1::2]))
    s.sendto(struct.pack("!HH", 4, 0), peer)
    received, block = b"", 1
    while True:
        data, peer = s.recvfrom(2000)
        received += data[4:]
        s.sendto(struct.pack("!HH", 4, block), peer)
        block += 1
        if len(data) - 4 < 8:
            break
    print("netascii", options[b"tsize"].decode(), received == b"a\r\nb\r\0c\r\n" * 3)
read_netascii(b"lines.txt")
read(b"pipe")
read(b"plain.txt")
write(b"big.bin", 0, tsize=5000)
write(b"grows.bin", 3)
write(b"small.bin", 1)
)";

TEST(TftpServerLimits, APipeIsRefusedAtOnceAndUploadsStopAtTheirLimit) {
  const fs::path root = fs::temp_directory_path() / ("tftp_limits_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0644), 0);
  std::ofstream(root / "plain.txt") << "plain";
  std::ofstream(root / "lines.txt", std::ios::binary) << "a\nb\rc\n"
                                                         "a\nb\rc\n"
                                                         "a\nb\rc\n";
  ::setenv("LUMENFORGE_TFTP_MAX_UPLOAD", "1000", 1);

  const fs::path before = fs::current_path();
  fs::current_path(root);  // the server serves the current folder
  NetBridge net;
  const int port = FreeUdpPort();
  ASSERT_EQ(net.Call("startfileserver", "\"" + std::to_string(port) + "\""), "");
  fs::current_path(before);

  Child client("python3", {"-c", kClient, QString::number(port)});
  ASSERT_EQ(client.Finish(120000), 0) << client.Output();
  EXPECT_EQ(client.Output(),
            "netascii 27 True\n"       // converted as it goes, over blocks of 8; tsize gives the converted size
            "read pipe 5 2\n"          // error 2, access violation
            "read plain.txt 3 1\n"     // the server still serves: DATA block 1
            "write big.bin 5 3\n"      // announced over the limit: error 3, disk full
            "write grows.bin 5 3\n"    // grows over the limit: error 3
            "write small.bin 4 1\n");  // within it: ACK 1
  EXPECT_FALSE(fs::exists(root / "big.bin"));
  EXPECT_FALSE(fs::exists(root / "grows.bin"));
  EXPECT_TRUE(fs::exists(root / "small.bin"));

  ::unsetenv("LUMENFORGE_TFTP_MAX_UPLOAD");
  fs::remove_all(root);
}

}  // namespace
