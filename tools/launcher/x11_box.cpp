/*
 * Draws a message box by speaking the X11 core protocol directly over the local display's Unix
 * socket, with no client library. ShowX11Box checks DISPLAY with LocalDisplayNumber. Connection
 * then opens the socket, trying the abstract name before the path under /tmp. It authenticates
 * with the cookie that Cookie finds in the authority file, and keeps the id range, root window and
 * pixel values from the setup reply. Requests are built little-endian by Request and the Put
 * helpers; replies and events are read as 32-byte units, and events that arrive ahead of an
 * InternAtom reply are queued in pending_ for NextEvent. The window is drawn on each Expose, and
 * the call returns on a key, a click, the window manager's delete message, or a lost connection.
 */
#include "launcher/x11_box.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace lf::launcher {

namespace {

// The X11 core protocol's numbers this box uses.
constexpr uint8_t kCreateWindow = 1, kMapWindow = 8, kInternAtom = 16, kChangeProperty = 18, kOpenFont = 45,
                  kCreateGc = 55, kPolyRectangle = 67, kImageText8 = 76;
// Codes found in the first byte of each 32-byte unit the server sends; events sent by another
// client carry the high bit as well, which the event loop masks off.
constexpr uint8_t kError = 0, kReply = 1, kKeyPress = 2, kButtonPress = 4, kExpose = 12, kClientMessage = 33;
// Predefined atoms, used without an InternAtom round trip.
constexpr uint32_t kAtomAtom = 4, kAtomString = 31, kAtomWmName = 39;
// Window attribute mask bits; CreateWindow takes the values of set bits in ascending bit order, so
// the background pixel comes before the event mask.
constexpr uint32_t kBackPixel = 0x2, kEventMask = 0x800;
constexpr uint32_t kKeyPressMask = 0x1, kButtonPressMask = 0x4, kExposureMask = 0x8000;
// GC value mask bits; CreateGc's values follow in this bit order: foreground, background, font.
constexpr uint32_t kGcForeground = 0x4, kGcBackground = 0x8, kGcFont = 0x4000;
// The server's built-in font, 6 by 13 pixels.
constexpr int kCharWidth = 6, kLineHeight = 16, kMargin = 20, kWrapColumns = 72;
// Limits only the setup reply and InternAtom replies; waiting for the user's events has no limit.
constexpr int kReplyWaitMs = 5000;

// Little-endian, matching the 'l' byte order that Setup announces; only the low 16 bits of v are
// written.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Pad(std::string& out) {
  while (out.size() % 4) out.push_back('\0');
}
// The server answers in the byte order the client announced, so replies and events are read
// little-endian.
uint32_t Get16(const std::string& in, size_t at) {
  return static_cast<uint8_t>(in[at]) | static_cast<uint32_t>(static_cast<uint8_t>(in[at + 1])) << 8;
}
uint32_t Get32(const std::string& in, size_t at) { return Get16(in, at) | Get16(in, at + 2) << 16; }
// The authority file stores its families and lengths big-endian, unlike the protocol stream.
uint16_t GetBig16(const std::string& in, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(in[at]) << 8 | static_cast<uint8_t>(in[at + 1]));
}

// A request: opcode, one byte of data, its length in 4-byte units, then `body`.
std::string Request(uint8_t opcode, uint8_t data, std::string body) {
  // Padding first makes the length exact: an InternAtom body of 4 bytes plus the 12 characters of
  // "WM_PROTOCOLS" is 16 bytes, so the length field is 1 + 4 = 5 units, the 1 counting this 4-byte
  // header.
  Pad(body);
  std::string out;
  out.push_back(static_cast<char>(opcode));
  out.push_back(static_cast<char>(data));
  Put16(out, static_cast<uint32_t>(1 + body.size() / 4));
  return out + body;
}

// ":0", ":0.0" and "unix:0" are local; a display on another host is not drawn on.
std::optional<int> LocalDisplayNumber(const char* display) {
  // An unset DISPLAY means no box is shown.
  if (!display) return std::nullopt;
  const std::string name(display);
  const size_t colon = name.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string host = name.substr(0, colon);
  // Only an empty host or the literal "unix" counts as local, because only Unix sockets are tried;
  // "host:0" returns nothing.
  if (!host.empty() && host != "unix") return std::nullopt;
  char* end = nullptr;
  const long number = std::strtol(name.c_str() + colon + 1, &end, 10);
  // Rejects a missing number (":"), trailing text that is not a screen part (":0x"), and
  // negatives; "unix:1.0" gives 1, and the screen is ignored.
  if (end == name.c_str() + colon + 1 || (*end != '\0' && *end != '.') || number < 0) return std::nullopt;
  return static_cast<int>(number);
}

// The MIT-MAGIC-COOKIE-1 of the display from the authority file: for this host or any host.
std::string Cookie(int display) {
  // XAUTHORITY wins over $HOME/.Xauthority; with neither set, the cookie is empty and Setup
  // connects without an authorization name.
  std::string path;
  if (const char* file = std::getenv("XAUTHORITY"); file && *file) {
    path = file;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    path = std::string(home) + "/.Xauthority";
  } else {
    return "";
  }
  // A missing or unreadable file yields empty data, so the scan finds nothing and the cookie is
  // empty.
  std::ifstream in(path, std::ios::binary);
  const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  std::string fallback;
  // Each entry is a family word followed by four length-prefixed fields: address, display number,
  // auth name and auth data. A truncated entry ends the scan with whatever fallback was found.
  for (size_t at = 0; at + 2 <= data.size();) {
    const uint16_t family = GetBig16(data, at);
    at += 2;
    std::string fields[4];
    for (std::string& field : fields) {
      if (at + 2 > data.size()) return fallback;
      const uint16_t length = GetBig16(data, at);
      if (at + 2 + length > data.size()) return fallback;
      field = data.substr(at + 2, length);
      at += 2 + length;
    }
    const auto& [address, number, name, cookie] = fields;
    // An entry with an empty display number matches any display.
    if (name != "MIT-MAGIC-COOKIE-1" || (!number.empty() && number != std::to_string(display))) continue;
    // A wildcard-family entry (65535), or a local-family entry (256) naming this host, wins at
    // once; the first other matching entry is kept as the fallback.
    if (family == 65535 || (family == 256 && address == host)) return cookie;
    if (fallback.empty()) fallback = cookie;
  }
  return fallback;
}

// One connection to the X server, owning its socket. Open must succeed before any other call; the
// ids, root and pixels are meaningful only after it.
class Connection {
 public:
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Open(int display) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    // Each attempt uses a fresh socket; the first connect that succeeds decides, and its Setup
    // result is final even if it fails.
    for (bool abstract : {true, false}) {
      fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd_ < 0) return false;
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const size_t offset = abstract ? 1 : 0;  // an abstract name starts with a zero byte
      std::memcpy(address.sun_path + offset, path.data(), path.size());
      // The length counts the leading zero byte of the abstract name and no terminator for either
      // form, so the abstract name is exactly the path.
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0) return Setup(display);
      ::close(fd_);
      fd_ = -1;
    }
    return false;
  }

  // Ids come from the server-granted range: with base 0x04000000 and mask 0x001FFFFF, the calls
  // give 0x04000001, 0x04000002 and so on.
  uint32_t NewId() { return idBase_ | (nextId_++ & idMask_); }
  uint32_t Root() const { return root_; }
  uint32_t White() const { return white_; }
  uint32_t Black() const { return black_; }

  bool Send(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      // MSG_NOSIGNAL turns a closed server into a failed send instead of SIGPIPE; a partial send
      // continues from where it stopped.
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads exactly `length` bytes; a wait limit applies only to replies (timeoutMs >= 0).
  bool Read(size_t length, std::string& out, int timeoutMs = -1) {
    out.resize(length);
    for (size_t done = 0; done < length;) {
      pollfd p{fd_, POLLIN, 0};
      // A timeoutMs of -1 waits forever, so NextEvent blocks until the user acts or the server
      // closes; a timeout (zero ready) and end of stream both fail.
      const int ready = ::poll(&p, 1, timeoutMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      const ssize_t n = ::read(fd_, out.data() + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // The atom of `name`, made when the server does not know it yet; 0 when the server did not answer.
  uint32_t Atom(const std::string& name) {
    std::string body;
    Put16(body, static_cast<uint32_t>(name.size()));
    Put16(body, 0);
    body += name;
    // Data byte 0 means only-if-exists is false, so the server creates the atom when needed; the
    // reply carries the atom at offset 8.
    if (!Send(Request(kInternAtom, 0, body))) return 0;
    std::string reply;
    // Each read waits at most kReplyWaitMs; on a timeout 0 is returned and the caller skips the
    // WM_PROTOCOLS property.
    while (Read(32, reply, kReplyWaitMs)) {
      if (reply[0] == kReply) return Get32(reply, 8);
      if (reply[0] == kError) return 0;
      pending_.push_back(reply);  // an event that came first
    }
    return 0;
  }

  // The next event (or error) of 32 bytes.
  bool NextEvent(std::string& event) {
    // Events queued by Atom come first, in arrival order.
    if (!pending_.empty()) {
      event = pending_.front();
      pending_.erase(pending_.begin());
      return true;
    }
    return Read(32, event);
  }

 private:
  // Sends the connection setup: byte order 'l', protocol 11.0, then the auth name and data, each
  // padded to 4 bytes; an empty cookie sends both lengths as zero.
  bool Setup(int display) {
    const std::string cookie = Cookie(display);
    const std::string name = cookie.empty() ? "" : "MIT-MAGIC-COOKIE-1";
    std::string request = "l";
    request.push_back('\0');
    Put16(request, 11);
    Put16(request, 0);
    Put16(request, static_cast<uint32_t>(name.size()));
    Put16(request, static_cast<uint32_t>(cookie.size()));
    Put16(request, 0);
    request += name;
    Pad(request);
    request += cookie;
    Pad(request);
    std::string head, rest;
    // A first byte of 1 marks success, and any other status ends the attempt. Bytes 6-7 give the
    // length of the rest in 4-byte units.
    if (!Send(request) || !Read(8, head, kReplyWaitMs) || head[0] != 1) return false;
    if (!Read(Get16(head, 6) * 4u, rest, kReplyWaitMs)) return false;
    const std::string reply = head + rest;
    if (reply.size() < 40) return false;
    idBase_ = Get32(reply, 12);
    idMask_ = Get32(reply, 16);
    const size_t vendor = Get16(reply, 24);
    const size_t formats = static_cast<uint8_t>(reply[29]);
    // The first screen follows the 40-byte fixed part, the vendor string padded to 4 bytes, and 8
    // bytes per pixmap format: a 20-byte vendor and 7 formats put it at 40 + 20 + 56 = 116.
    const size_t screen = 40 + (vendor + 3) / 4 * 4 + formats * 8;
    if (reply.size() < screen + 16) return false;
    // Within the screen, the root is at 0, the white pixel at 8 and the black pixel at 12.
    root_ = Get32(reply, screen);
    white_ = Get32(reply, screen + 8);
    black_ = Get32(reply, screen + 12);
    return true;
  }

  int fd_ = -1;
  uint32_t idBase_ = 0, idMask_ = 0, nextId_ = 1;
  uint32_t root_ = 0, white_ = 0, black_ = 0;
  std::vector<std::string> pending_;
};

// The text in lines of at most kWrapColumns characters, broken between words.
std::vector<std::string> Wrap(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (word.size() > kWrapColumns) {  // a path longer than a line is cut where it must be
      if (!line.empty()) lines.push_back(line);
      lines.push_back(word.substr(0, kWrapColumns));
      line.clear();
      word.erase(0, kWrapColumns);
    }
    // A word joins the current line only if it fits with its separating space: a 70-character line
    // plus a 2-character word needs 73, so it starts a new line.
    if (!line.empty() && line.size() + 1 + word.size() > kWrapColumns) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// ImageText8 draws at most 255 characters, because the length travels in the data byte; x is the
// left edge and y is the baseline.
std::string ImageText(uint32_t window, uint32_t gc, int x, int y, const std::string& text) {
  const std::string shown = text.substr(0, 255);
  std::string body;
  Put32(body, window);
  Put32(body, gc);
  Put16(body, static_cast<uint32_t>(x));
  Put16(body, static_cast<uint32_t>(y));
  return Request(kImageText8, static_cast<uint8_t>(shown.size()), body + shown);
}

}  // namespace

void ShowX11Box(const std::string& title, const std::string& text) {
  const std::optional<int> display = LocalDisplayNumber(std::getenv("DISPLAY"));
  Connection x;
  if (!display || !x.Open(*display)) return;

  const std::vector<std::string> lines = Wrap(text);
  size_t columns = 0;
  for (const std::string& line : lines) columns = std::max(columns, line.size());
  // With three lines and a longest of 50 characters: width = max(240, 300 + 40) = 340, buttonTop =
  // 20 + 48 + 10 = 78, height = 78 + 24 + 20 = 122, and the 60-pixel button starts at (340 - 60) /
  // 2 = 140.
  const int width = std::max<int>(240, static_cast<int>(columns) * kCharWidth + 2 * kMargin);
  const int buttonTop = kMargin + static_cast<int>(lines.size()) * kLineHeight + 10;
  const int height = buttonTop + 24 + kMargin;
  const int buttonLeft = (width - 60) / 2;

  // The client picks these ids from its setup range; the server learns them only from the requests
  // below.
  const uint32_t window = x.NewId(), font = x.NewId(), gc = x.NewId();
  std::string body;
  Put32(body, window);
  Put32(body, x.Root());
  Put32(body, 0);  // x, y: the window manager places it
  Put16(body, static_cast<uint32_t>(width));
  Put16(body, static_cast<uint32_t>(height));
  Put16(body, 1);  // border width
  Put16(body, 1);  // InputOutput
  Put32(body, 0);  // the parent's visual
  // The values follow in mask-bit order: white background, then the events wanted.
  Put32(body, kBackPixel | kEventMask);
  Put32(body, x.White());
  Put32(body, kExposureMask | kKeyPressMask | kButtonPressMask);
  // ok tracks only whether the socket still takes bytes, since server errors are not read here;
  // once it is false, the remaining requests and the event loop are skipped.
  bool ok = x.Send(Request(kCreateWindow, 0, body));

  // ChangeProperty with mode 0 (replace); units counts elements of the given format, so the title
  // passes its byte count and the atom list passes 1.
  auto property = [&](uint32_t name, uint32_t type, uint8_t format, const std::string& data, uint32_t units) {
    std::string b;
    Put32(b, window);
    Put32(b, name);
    Put32(b, type);
    b.push_back(static_cast<char>(format));
    b.append(3, '\0');
    Put32(b, units);
    return x.Send(Request(kChangeProperty, 0, b + data));
  };
  ok = ok && property(kAtomWmName, kAtomString, 8, title, static_cast<uint32_t>(title.size()));
  // If either lookup returns 0, the WM_PROTOCOLS property is not set, and the box still closes on
  // a key or a click.
  const uint32_t protocols = x.Atom("WM_PROTOCOLS"), closeAtom = x.Atom("WM_DELETE_WINDOW");
  if (protocols && closeAtom) {
    std::string atom;
    Put32(atom, closeAtom);
    ok = ok && property(protocols, kAtomAtom, 32, atom, 1);
  }
  const std::string fontName = "fixed";
  body.clear();
  Put32(body, font);
  Put16(body, static_cast<uint32_t>(fontName.size()));
  Put16(body, 0);
  ok = ok && x.Send(Request(kOpenFont, 0, body + fontName));
  body.clear();
  Put32(body, gc);
  Put32(body, window);
  Put32(body, kGcForeground | kGcBackground | kGcFont);
  Put32(body, x.Black());
  Put32(body, x.White());
  Put32(body, font);
  ok = ok && x.Send(Request(kCreateGc, 0, body));
  body.clear();
  Put32(body, window);
  // Mapping shows the window; its first Expose triggers the first draw.
  ok = ok && x.Send(Request(kMapWindow, 0, body));

  auto draw = [&] {
    std::string requests;
    for (size_t i = 0; i < lines.size(); ++i)
      requests += ImageText(window, gc, kMargin, kMargin + static_cast<int>(i + 1) * kLineHeight - 4, lines[i]);
    std::string rectangle;
    Put32(rectangle, window);
    Put32(rectangle, gc);
    Put16(rectangle, static_cast<uint32_t>(buttonLeft));
    Put16(rectangle, static_cast<uint32_t>(buttonTop));
    Put16(rectangle, 60);
    Put16(rectangle, 24);
    requests += Request(kPolyRectangle, 0, rectangle);
    // The label sits 24 pixels in from the frame's left edge, with its baseline 16 pixels below
    // its top, inside the 60 by 24 frame.
    requests += ImageText(window, gc, buttonLeft + 24, buttonTop + 16, "OK");
    return x.Send(requests);
  };
  // Until a key, a click, or the window manager's close; a server that goes away ends it too.
  std::string event;
  while (ok && x.NextEvent(event)) {
    // The low 7 bits give the code; the high bit marks an event sent by another client. Error
    // units (code 0) match no branch and are ignored.
    const uint8_t code = static_cast<uint8_t>(event[0]) & 0x7F;
    if (code == kExpose) ok = draw();
    if (code == kKeyPress || code == kButtonPress) break;
    // A ClientMessage holds its type atom at offset 8 and its first data word at 12; WM_PROTOCOLS
    // carrying WM_DELETE_WINDOW is the window manager's close.
    if (code == kClientMessage && Get32(event, 8) == protocols && Get32(event, 12) == closeAtom) break;
  }
}

}  // namespace lf::launcher
