// TFTP: our client against tftpd-hpa and a scripted server, our server against the tftp-hpa and
// atftp clients, all on 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "console.h"
#include "files.h"
#include "net_fixture.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::Child;
using lf::testing::FreeUdpPort;
using lf::testing::NetBridge;
using lf::testing::Quoted;
using lf::testing::ReadFile;
using lf::testing::WriteFile;

// Fills n bytes from a Mersenne Twister seeded with seed, keeping the low byte of each draw. The
// same seed always yields the same bytes, so a round trip can be checked byte for byte.
std::string Bytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

// Each test gets its own folder, named by process id, which TearDown removes. Inside it, root_ is
// what the servers serve and local_ is the client's side.
class Tftp : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("tftp_test_" + std::to_string(getpid()));
    fs::create_directories(root_ = base_ / "root");
    fs::create_directories(local_ = base_ / "local");
  }
  void TearDown() override { fs::remove_all(base_); }

  // tftpd-hpa on a free port, serving root_ and creating files.
  std::unique_ptr<Child> StartTftpd(int port) {
    // Without root privileges no daemon starts; the null result tells the caller to skip its test.
    if (geteuid() != 0) return nullptr;
    auto tftpd = std::make_unique<Child>("/usr/sbin/in.tftpd",
                                         QStringList{"-L", "-a", "127.0.0.1:" + QString::number(port), "-s",
                                                     QString::fromStdString(root_.string()), "-c", "-u", "root"});
    // The daemon gives no sign that it is ready, so the test pumps briefly to let it bind before
    // the first request.
    lf::testing::Pump(200);
    return tftpd;
  }
  // getfile takes host, port, remote name and local path, all quoted. Call returns an empty string
  // on success and the error text otherwise.
  std::string Get(NetBridge& net, int port, const std::string& remote, const fs::path& local) {
    return net.Call("getfile", Quoted("127.0.0.1") + "," + Quoted(std::to_string(port)) + "," + Quoted(remote) + "," +
                                   Quoted(local.string()));
  }
  // sendfile takes the local path before the remote name, the reverse order of getfile.
  std::string Put(NetBridge& net, int port, const fs::path& local, const std::string& remote) {
    return net.Call("sendfile", Quoted("127.0.0.1") + "," + Quoted(std::to_string(port)) + "," +
                                    Quoted(local.string()) + "," + Quoted(remote));
  }
  // The two words store their results in the variables named s and p, which are then read back.
  // Both must have been set for the dereferences to hold.
  std::pair<std::string, std::string> SizeAndProgress(NetBridge& net) {
    net.Call("tftp_getfilesize", "s");
    net.Call("tftp_getprogress", "p");
    return {*net.Var("s"), *net.Var("p")};
  }

  fs::path base_, root_, local_;
};

TEST_F(Tftp, ClientMovesFilesWithTftpdHpa) {
  const int port = FreeUdpPort();
  auto tftpd = StartTftpd(port);
  if (!tftpd) GTEST_SKIP() << "tftpd-hpa needs root to serve a folder";
  struct Case {
    const char* what;
    size_t size;
    int blockSize;
  };
  // 1024 bytes at 512 is exactly two blocks, so a third, empty block has to end the transfer.
  // 600000 bytes at block size 8 is 75000 blocks, more than a 16-bit block number can count.
  const Case cases[] = {
      {"10000 bytes", 10000, 512},
      {"a multiple of the block size ends with an empty block", 1024, 512},
      {"an empty file", 0, 512},
      {"a negotiated block size", 100000, 1428},
      {"block numbers wrap past 65535", 600000, 8},
  };
  NetBridge net;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Seeding with the size gives each case different bytes; the empty file seeds with 0.
    const std::string bytes = Bytes(c.size, static_cast<unsigned>(c.size));
    WriteFile(local_ / "up.bin", bytes);
    // The block size is set before each upload so that every case negotiates its own.
    net.Call("tftp_blocksize", Quoted(std::to_string(c.blockSize)));
    ASSERT_EQ(Put(net, port, local_ / "up.bin", "stored.bin"), "");
    EXPECT_EQ(ReadFile(root_ / "stored.bin"), bytes);
    // After an upload, both the reported size and the progress equal the file size.
    EXPECT_EQ(SizeAndProgress(net), std::make_pair(std::to_string(c.size), std::to_string(c.size)));
    ASSERT_EQ(Get(net, port, "stored.bin", local_ / "down.bin"), "");
    EXPECT_EQ(ReadFile(local_ / "down.bin"), bytes);
    // After a download the size reads "0", while the progress still counts every byte.
    EXPECT_EQ(SizeAndProgress(net), std::make_pair(std::string("0"), std::to_string(c.size)));
  }
  // Replaced through a temporary file, yet with the permissions a newly written file gets.
  EXPECT_EQ(fs::status(local_ / "down.bin").permissions(), fs::status(local_ / "up.bin").permissions());
}

// Ascii mode converts on the way out and back again. A lone CR, a blank line and a last line
// without LF therefore all end up byte for byte the same on both sides.
TEST_F(Tftp, NetasciiConvertsLineEndsBothWays) {
  const int port = FreeUdpPort();
  auto tftpd = StartTftpd(port);
  if (!tftpd) GTEST_SKIP() << "tftpd-hpa needs root to serve a folder";
  NetBridge net;
  const std::string text = "one\ntwo\rthree\n\nfour";
  WriteFile(local_ / "text.txt", text);
  net.Call("tftp_transfermode", "\"Ascii\"");
  ASSERT_EQ(Put(net, port, local_ / "text.txt", "text.txt"), "");
  EXPECT_EQ(ReadFile(root_ / "text.txt"), text);
  ASSERT_EQ(Get(net, port, "text.txt", local_ / "back.txt"), "");
  EXPECT_EQ(ReadFile(local_ / "back.txt"), text);
}

TEST_F(Tftp, AFailedDownloadLeavesTheLocalFileAsItWas) {
  const int port = FreeUdpPort();
  auto tftpd = StartTftpd(port);
  if (!tftpd) GTEST_SKIP() << "tftpd-hpa needs root to serve a folder";
  NetBridge net;
  WriteFile(local_ / "keep.txt", "precious");
  // The server's error packet is reported as "TFTP error" followed by its code and message.
  EXPECT_EQ(Get(net, port, "missing.bin", local_ / "keep.txt"), "TFTP error 1: File not found");
  net.Call("tftp_timeout", "\"300\"");
  // A fresh free port has no server behind it, so the request goes unanswered until the timeout
  // set just above expires.
  EXPECT_EQ(Get(net, FreeUdpPort(), "any.bin", local_ / "keep.txt"), "TFTP transfer timed out");
  // Neither failed download may alter keep.txt. The directory count below also shows that no
  // temporary file was left behind.
  EXPECT_EQ(ReadFile(local_ / "keep.txt"), "precious");
  EXPECT_FALSE(fs::exists(local_ / "new.bin") && Get(net, port, "missing.bin", local_ / "new.bin").empty());
  EXPECT_FALSE(fs::exists(local_ / "new.bin"));
  EXPECT_EQ(std::distance(fs::directory_iterator(local_), fs::directory_iterator()), 1);  // no temporary left
  EXPECT_EQ(Put(net, port, local_ / "absent.bin", "x"),
            "Cannot open file " + (local_ / "absent.bin").string() + ": No such file or directory");
}

// A server that answers an upload the way a careless or hostile peer might: no OACK although a
// block size was asked for, the first ACK twice, and a packet from a stranger's port.
const char* kScriptedServer = R"(
import json, socket, struct
main = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
main.bind(("127.0.0.1", 0))
print(main.getsockname()[1], flush=True)
main.settimeout(10)
req, client = main.recvfrom(65536)
parts = req[2:].split(b"\0")
t = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
t.bind(("127.0.0.1", 0))
t.settimeout(0.3)
ack = lambda n: struct.pack("!HH", 4, n)
t.sendto(ack(0), client)
first, _ = t.recvfrom(65536)
t.sendto(ack(1), client)
t.sendto(ack(1), client)
stranger = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
stranger.settimeout(2)
stranger.sendto(ack(1), client)
answer, _ = stranger.recvfrom(100)
block2 = []
try:
    while True:
        pkt, _ = t.recvfrom(65536)
        block2.append(pkt)
except socket.timeout:
    pass
n, data = 2, block2[0]
received = first[4:] + data[4:]
t.settimeout(5)
while len(data) - 4 == 512:
    t.sendto(ack(n), client)
    data, _ = t.recvfrom(65536)
    n += 1
    received += data[4:]
t.sendto(ack(n), client)
print(json.dumps({"mode": parts[1].decode(), "options": [p.decode() for p in parts[2:-1]],
                  "first": len(first) - 4, "block2": len(block2), "stranger": struct.unpack("!H", answer[:2])[0],
                  "size": len(received)}), flush=True)
)";

// The server answers the block-size request with ACK 0 instead of an OACK, so the client falls
// back to 512 and its first block carries 512 bytes. The repeated ACK 1 must not produce a second
// block 2, and the stranger gets an error packet, opcode 5. The 1300 bytes travel as 512 + 512 +
// 276.
TEST_F(Tftp, ClientKeepsToTheProtocolWithAnAwkwardServer) {
  NetBridge net;
  Child server("python3", {"-c", kScriptedServer});
  const std::string port = server.ReadLine();
  ASSERT_FALSE(port.empty()) << server.Output();
  WriteFile(local_ / "up.bin", Bytes(1300, 1));
  // Mode words are matched exactly, so only "Ascii" and "Octet" change the mode. After these calls
  // the mode is octet, as the server reports.
  net.Call("tftp_blocksize", "\"1024\"");
  net.Call("tftp_transfermode", "\"Ascii\"");
  net.Call("tftp_transfermode", "\"octet\"");  // not a mode word: still netascii
  net.Call("tftp_transfermode", "\"Octet\"");
  net.Call("tftp_transfermode", "\"ascii\"");  // nor is this: stays octet
  ASSERT_EQ(net.Call("sendfile",
                     "\"127.0.0.1\"," + Quoted(port) + "," + Quoted((local_ / "up.bin").string()) + ",\"up.bin\""),
            "");
  ASSERT_EQ(server.Finish(), 0) << server.Output();
  EXPECT_EQ(server.Output(),
            R"({"mode": "octet", "options": ["blksize", "1024"], "first": 512, "block2": 1, "stranger": 5, )"
            R"("size": 1300})"
            "\n");
}

// The server serves the working folder it starts in. The test therefore switches into root_ only
// around startfileserver and switches back at once.
TEST_F(Tftp, ServerServesItsFolderToTftpClients) {
  if (!fs::exists("/usr/bin/tftp") || !fs::exists("/usr/bin/atftp")) GTEST_SKIP() << "tftp-hpa and atftp needed";
  const std::string bytes = Bytes(70000, 7);
  WriteFile(root_ / "served.bin", bytes);
  WriteFile(local_ / "mine.bin", bytes.substr(0, 5000));
  WriteFile(base_ / "secret", "outside");
  fs::create_directories(root_ / "sub");
  fs::create_symlink(base_ / "secret", root_ / "out");
  const fs::path before = fs::current_path();
  fs::current_path(root_);  // the server serves the current folder
  NetBridge net;
  const int port = FreeUdpPort();
  ASSERT_EQ(net.Call("startfileserver", Quoted(std::to_string(port))), "");
  fs::current_path(before);
  const QString p = QString::number(port);
  const QString local = QString::fromStdString(local_.string());
  // Each client runs with local_ as its working folder, so the local names in its arguments
  // resolve there.
  auto run = [&](const QString& program, const QStringList& args) {
    Child client(program, args, local);
    const int code = client.Finish();
    return std::make_pair(code, client.Output());
  };

  run("tftp", {"127.0.0.1", p, "-m", "binary", "-c", "get", "served.bin", "a.bin"});
  EXPECT_EQ(ReadFile(local_ / "a.bin"), bytes);
  // 1024 bytes is two full 512-byte blocks, so the server must send an empty final block for the
  // client to finish.
  WriteFile(root_ / "even.bin", bytes.substr(0, 1024));  // ends with an empty block
  auto even = run("tftp", {"127.0.0.1", p, "-m", "binary", "-c", "get", "even.bin", "even.bin"});
  EXPECT_EQ(even.first, 0) << even.second;
  EXPECT_EQ(ReadFile(local_ / "even.bin"), bytes.substr(0, 1024));
  // atftp asks for a 1400-byte block size, so the same file is also served at a negotiated size.
  run("atftp", {"--option", "blksize 1400", "-g", "-r", "served.bin", "-l", "b.bin", "127.0.0.1", p});
  EXPECT_EQ(ReadFile(local_ / "b.bin"), bytes);
  // An upload may create its file inside a subfolder of the root.
  run("tftp", {"127.0.0.1", p, "-m", "binary", "-c", "put", "mine.bin", "sub/put.bin"});
  EXPECT_EQ(ReadFile(root_ / "sub/put.bin"), bytes.substr(0, 5000));
  run("atftp", {"-p", "-l", "mine.bin", "-r", "put2.bin", "127.0.0.1", p});
  EXPECT_EQ(ReadFile(root_ / "put2.bin"), bytes.substr(0, 5000));

  // Each name reaches outside root_, through "..", an absolute path, backslashes or the out link,
  // and each must get error 2.
  for (const char* name : {"../secret", "/etc/hostname", "sub\\..\\..\\secret", "out"}) {
    auto [code, output] = run("tftp", {"127.0.0.1", p, "-c", "get", name, "x.bin"});
    EXPECT_NE(output.find("Error code 2"), std::string::npos) << name << ": " << output;
  }
  // An upload through the out link is refused as well, and the file the link points to keeps its
  // contents.
  auto [code, output] = run("tftp", {"127.0.0.1", p, "-c", "put", "mine.bin", "out"});
  EXPECT_NE(output.find("Error code 2"), std::string::npos) << output;
  EXPECT_EQ(ReadFile(base_ / "secret"), "outside");
  auto missing = run("tftp", {"127.0.0.1", p, "-c", "get", "nothing.bin", "x.bin"});
  EXPECT_NE(missing.second.find("Error code 1"), std::string::npos) << missing.second;

  // The server's transfer count may take a moment to reach zero, so the test waits for it before
  // asserting it.
  lf::testing::PumpUntil([&] { return net.headless.wiring.Families().Udp().FileServer().Transfers() == 0; });
  EXPECT_EQ(net.headless.wiring.Families().Udp().FileServer().Transfers(), 0u);
  net.Call("tftp_abort");
  EXPECT_FALSE(net.headless.wiring.Families().Udp().FileServer().Running());
  // An empty port is 69, which may be taken or need privileges here.
  const std::string error = net.Call("startfileserver", "\"\"");
  EXPECT_TRUE(net.headless.wiring.Families().Udp().FileServer().Port() == 69 ||
              error.find("port 69:") != std::string::npos)
      << error;
}

}  // namespace

namespace {

// The client's view of an upload whose last ACK went missing: it sends the last block again and
// must get the ACK again; a stranger's DATA on the transfer's port gets error 5.
TEST_F(Tftp, ServerAcknowledgesTheLastBlockAgain) {
  const fs::path before = fs::current_path();
  // The server serves the working folder it starts in, so the test enters root_ only while
  // starting it.
  fs::current_path(root_);
  NetBridge net;
  const int port = FreeUdpPort();
  ASSERT_EQ(net.Call("startfileserver", Quoted(std::to_string(port))), "");
  fs::current_path(before);
  // The write request gets ACK 0. A stranger's block 1 gets an error whose opcode and code are
  // both 5. The real block 1, five bytes long and therefore the last, gets ACK 1, and sending it
  // again gets ACK 1 again.
  Child client("python3", {"-c", R"(
import socket, struct, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(5)
s.sendto(b"\0\2last.txt\0octet\0", ("127.0.0.1", int(sys.argv[1])))
ack, server = s.recvfrom(100)
stranger = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
stranger.settimeout(5)
stranger.sendto(struct.pack("!HH", 3, 1) + b"evil", server)
error, _ = stranger.recvfrom(100)
s.sendto(struct.pack("!HH", 3, 1) + b"hello", server)
first, _ = s.recvfrom(100)
s.sendto(struct.pack("!HH", 3, 1) + b"hello", server)
again, _ = s.recvfrom(100)
print(ack.hex(), struct.unpack("!HH", error[:4]), first.hex(), again.hex())
)",
                           QString::number(port)});
  ASSERT_EQ(client.Finish(), 0) << client.Output();
  EXPECT_EQ(client.Output(), "00040000 (5, 5) 00040001 00040001\n");
  // The repeated last block is acknowledged without being written a second time.
  EXPECT_EQ(ReadFile(root_ / "last.txt"), "hello");
}

}  // namespace
