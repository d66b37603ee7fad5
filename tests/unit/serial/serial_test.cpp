// The serial port: its keyword tables and device settings, the receive modes, the port list,
// and the commands through the headless console on socat pty pairs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "console.h"
#include "system/serial/receive_buffer.h"
#include "system/serial/serial_family.h"
#include "system/serial/serial_settings.h"
#include "unit/serial/pty_pair.h"

namespace {

using namespace lf::system::serial;
using Pieces = std::vector<std::string>;
using lf::testing::Call;
using lf::testing::Done;
using lf::testing::Error;
using lf::testing::Lux;
using lf::testing::Set;
using lf::testing::Wait;
using lf::testing::Waited;

// The first call sets parity, stop bits and flow from uppercase keywords. The second passes
// lowercase "n" and "hardware" and the unlisted "3", so those three keep their earlier values
// while the numeric port and baud rate still change.
TEST(SerialSettings, KeywordsAreCaseSensitiveAndUnlistedWordsChangeNothing) {
  SerialSettings s;
  ApplyOpenArguments(s, 3, 9600, 7, "E", "1.5", "XONXOFF");
  EXPECT_EQ(s.parity, Parity::kEven);
  EXPECT_EQ(s.stopBits, StopBits::kOneAndHalf);
  EXPECT_EQ(s.flow, FlowKeyword::kXonXoff);
  ApplyOpenArguments(s, 4, 19200, 8, "n", "3", "hardware");
  EXPECT_EQ(s.port, 4);
  EXPECT_EQ(s.baudRate, 19200);
  EXPECT_EQ(s.parity, Parity::kEven);
  EXPECT_EQ(s.stopBits, StopBits::kOneAndHalf);
  EXPECT_EQ(s.flow, FlowKeyword::kXonXoff);
  for (auto [letter, parity] : std::vector<std::pair<const char*, Parity>>{{"N", Parity::kNone},
                                                                           {"O", Parity::kOdd},
                                                                           {"E", Parity::kEven},
                                                                           {"M", Parity::kMark},
                                                                           {"S", Parity::kSpace}}) {
    EXPECT_EQ(ParityFromLetter(letter), parity) << letter;
  }
  // A capitalised "Toggle" for RTS and "toggle" for DTR both give no mode.
  EXPECT_FALSE(RtsModeFromWord("Toggle"));
  EXPECT_FALSE(DtrModeFromWord("toggle"));
}

TEST(SerialSettings, DeviceSettingsForATty) {
  SerialSettings s;
  s.parity = Parity::kMark;
  s.stopBits = StopBits::kOneAndHalf;
  // The second argument becomes dataBits unchanged, whatever the settings hold.
  DeviceSettings d = ToDeviceSettings(s, 7);
  EXPECT_EQ(d.parity, Parity::kMark);
  EXPECT_TRUE(d.twoStopBits);  // a tty has no 1.5
  EXPECT_EQ(d.dataBits, 7);
  EXPECT_EQ(d.flow, DeviceFlow::kNone);
  s.flow = FlowKeyword::kXonXoff;
  EXPECT_EQ(ToDeviceSettings(s, 8).flow, DeviceFlow::kSoftware);
  s.rts = RtsMode::kHandshake;  // RTS handshake is RTS/CTS flow whatever the keyword
  EXPECT_EQ(ToDeviceSettings(s, 8).flow, DeviceFlow::kHardware);
  s.rts = RtsMode::kToggle;
  s.dtr = DtrMode::kDisable;
  d = ToDeviceSettings(s, 8);
  // RTS toggle leaves the line low at open, as DTR disable does.
  EXPECT_FALSE(d.raiseRts);
  EXPECT_FALSE(d.raiseDtr);
  s.dtr = DtrMode::kHandshake;  // no tty meaning: the line is simply raised
  EXPECT_TRUE(ToDeviceSettings(s, 8).raiseDtr);
}

// DeviceForPort returns the LUMENFORGE_COMn variable when it is set, and otherwise /dev/ttyS with
// port minus one, even for port 0. PortOfTtySName returns the ttyS number plus one, or 0 for any
// name that is not "ttyS" followed only by digits.
TEST(SerialSettings, PortNamesAndTheList) {
  std::map<std::string, std::string> env = {{"LUMENFORGE_COM5", "/dev/there"}, {"LUMENFORGE_COM2", "/dev/gone"}};
  auto lookup = [&](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    return it == env.end() ? std::nullopt : std::optional(it->second);
  };
  auto exists = [](const std::string& path) { return path == "/dev/there"; };
  EXPECT_EQ(DeviceForPort(1, lookup), "/dev/ttyS0");
  EXPECT_EQ(DeviceForPort(5, lookup), "/dev/there");
  EXPECT_EQ(DeviceForPort(0, lookup), "/dev/ttyS-1");
  EXPECT_EQ(PortOfTtySName("ttyS10"), 11);
  EXPECT_EQ(PortOfTtySName("ttyUSB0"), 0);
  EXPECT_EQ(PortOfTtySName("ttyS"), 0);
  EXPECT_EQ(PortOfTtySName("ttyS1x"), 0);
  // An empty name list gives an empty string. In the case below, ttyUSB0 is skipped because it
  // maps to 0, and COM5 is listed only because its mapped device exists. The output is ordered by
  // number, so ttyS9, ttyS1 and ttyS0 come out as COM1 and COM10 around COM5.
  EXPECT_EQ(ListPorts(
                {}, [](const std::string&) { return std::nullopt; }, exists),
            "");
  // ttyS1 would be COM2, but COM2 is mapped to a device that is not there.
  EXPECT_EQ(ListPorts({"ttyS9", "ttyUSB0", "ttyS1", "ttyS0"}, lookup, exists), "COM1,COM5,COM10");
}

// Each call returns the pieces it releases. In plain mode a feed passes through whole. In line
// mode bytes are held until the line end, which is "\r\n" until changed.
TEST(ReceiveBuffer, Modes) {
  ReceiveBuffer b;
  EXPECT_EQ(b.Feed("ab"), Pieces{"ab"});
  EXPECT_EQ(b.SetLineMode(true), Pieces{});
  EXPECT_EQ(b.Feed("one\r\ntwo\r\nth"), (Pieces{"one\r\n", "two\r\n"}));
  EXPECT_EQ(b.Feed("r"), Pieces{});
  // "ee\r" is still held because the line end needs both bytes. The "\n" of the next feed
  // completes "three\r\n".
  EXPECT_EQ(b.Feed("ee\r"), Pieces{});
  EXPECT_EQ(b.Feed("\n"), Pieces{"three\r\n"});
  EXPECT_EQ(b.Feed("x;y;z"), Pieces{});
  // Changing the line end splits the bytes already held at once, releasing "x;" and "y;" and
  // keeping "z".
  EXPECT_EQ(b.SetLineEnd(";"), (Pieces{"x;", "y;"}));
  // threshold on switches line mode off, which hands on what it held
  EXPECT_EQ(b.SetThresholdMode(true), Pieces{"z"});
  EXPECT_EQ(b.SetAmount(4), Pieces{});
  // With an amount of 4, ten bytes give two pieces and leave "89" held.
  EXPECT_EQ(b.Feed("0123456789"), (Pieces{"0123", "4567"}));
  EXPECT_EQ(b.Held(), 2u);
  EXPECT_EQ(b.SetLineMode(false), Pieces{});  // line mode was not on: threshold stays
  EXPECT_EQ(b.Mode(), ReceiveMode::kThreshold);
  EXPECT_EQ(b.SetThresholdMode(false), Pieces{"89"});
  EXPECT_EQ(b.Mode(), ReceiveMode::kPlain);
}

// Without a line end, kLimit bytes are held with nothing released. Two more bytes push the total
// past the bound, and everything held comes out as one piece.
TEST(ReceiveBuffer, HeldBytesAreBounded) {
  ReceiveBuffer b;
  b.SetLineMode(true);
  EXPECT_EQ(b.Feed(std::string(ReceiveBuffer::kLimit, 'x')), Pieces{});
  EXPECT_EQ(b.Feed("yy").size(), 1u);
  EXPECT_EQ(b.Held(), 0u);
  b.SetThresholdMode(true);
  // An amount far beyond kLimit still does not let bytes pile up: kLimit bytes come out as one
  // piece.
  b.SetAmount(1LL << 40);
  EXPECT_EQ(b.Feed(std::string(ReceiveBuffer::kLimit, 'z')).size(), 1u);
}

// The console on the near end of a pty pair mapped to COM3.
class SerialConsole : public ::testing::Test {
 protected:
  // Maps COM3 to the near pty through the variable that DeviceForPort looks up, overwriting any
  // value already set. TearDown removes it so that later tests see no mapping.
  void SetUp() override { ::setenv("LUMENFORGE_COM3", pty_.Near().c_str(), 1); }
  void TearDown() override { ::unsetenv("LUMENFORGE_COM3"); }
  // The arguments are port 3, 9600 baud, 8 data bits, parity N, 1 stop bit, flow OFF and result
  // variable r, followed by the receive argument. It defaults to the quoted "rx"; passing target
  // instead takes the name from that variable's value.
  static std::string Open(const std::string& receivedArg = R"("rx")") {
    return Call("comport_open", R"("3","9600","8","N","1","OFF",r,)" + receivedArg);
  }

  lf::testing::PtyPair pty_;
};

TEST_F(SerialConsole, LineModeDeliversEachLineAndClosingHandsOnTheRest) {
  LF_HEADLESS_ONLY("the far end writes 600 ms after the console starts, before a projector has opened the port");
  std::thread writer = pty_.WriteLater(600, "one\r\ntwo\r\nthr");
  auto run = lf::testing::RunConsole({Open(), Call("comport_uselinemode", "\"true\",\"\r\n\""),
                                      Call("comport_send", R"("hello")"), Wait(1500), Call("comport_close"),
                                      Call("comport_send", R"("x")")});
  writer.join();
  // Lines received during the wait arrive before Waited(). The unterminated "thr" is handed on by
  // comport_close before that call's Done. A send after close gives an Error line followed by its
  // Done.
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{Set("r", "true"), Done("comport_open"), Done("comport_uselinemode"),
                                      Done("comport_send"), Set("rx", "one\r\n"), Set("rx", "two\r\n"), Waited(),
                                      Set("rx", "thr"), Done("comport_close"),
                                      Error("comport_send", R"("x")", Lux("Port not open")), Done("comport_send")}));
  // Only "hello" reached the far end, because the "x" sent after the close failed.
  EXPECT_EQ(pty_.ReadFar(), "hello");
}

TEST_F(SerialConsole, ThresholdEchoAndAFurtherOpenThatOnlyChangesSettings) {
  LF_HEADLESS_ONLY("the far end writes 600 ms after the console starts, before a projector has opened the port");
  std::thread writer = pty_.WriteLater(600, "0123456789");
  auto run = lf::testing::RunConsole({R"({"set":{"target":"incoming"}})", Open("target"),
                                      Call("comport_usethreshold", R"("true","4")"), Call("comport_echo", R"("true")"),
                                      Open(R"("rx")"), Wait(1500), Call("comport_usethreshold", R"("false","4")"),
                                      Call("comport_close")});
  writer.join();
  // The first open names the variable "incoming" (the value of target); the second one keeps
  // the port open and renames it to "rx".
  EXPECT_EQ(run.lines, (std::vector<std::string>{Set("r", "true"), Done("comport_open"), Done("comport_usethreshold"),
                                                 Done("comport_echo"), Set("r", "true"), Done("comport_open"),
                                                 Set("rx", "0123"), Set("rx", "4567"), Waited(), Set("rx", "89"),
                                                 Done("comport_usethreshold"), Done("comport_close")}));
  // With echo on, every received byte is sent back, so the far end reads its own ten bytes.
  EXPECT_EQ(pty_.ReadFar(), "0123456789");
}

// COM4 is mapped to a path that does not exist, so the open error names that device and getports
// leaves COM4 out of the list.
TEST_F(SerialConsole, OpenErrorsNameTheDeviceAndTheList) {
  ::setenv("LUMENFORGE_COM4", "/nonexistent/tty", 1);
  const std::string open4 = R"("4","9600","8","N","1","OFF",r,"rx")";
  const std::string badBaud = R"("3","fast","8","N","1","OFF",r,"rx")";
  auto run = lf::testing::RunConsole(
      {Call("comport_open", open4), Call("comport_open", badBaud), Call("comport_getports", "p")});
  ::unsetenv("LUMENFORGE_COM4");
  ASSERT_EQ(run.lines.size(), 6u);
  EXPECT_EQ(run.lines[0], Error("comport_open", open4, Lux("Cannot open port '/nonexistent/tty'")));
  EXPECT_EQ(run.lines[2], Error("comport_open", badBaud, Lux("'fast' is not a valid integer value")));
  EXPECT_NE(run.lines[4].find("COM3"), std::string::npos) << run.lines[4];
  EXPECT_EQ(run.lines[4].find("COM4"), std::string::npos) << run.lines[4];
}

}  // namespace
