/*
 * Runs an FTP session over one ControlChannel: Command sends a line and stores the reply in last_,
 * and Expect throws FtpError unless the reply is 2xx or 3xx. Transfers and listings build a
 * DataConnection before the transfer command, want a 1xx reply, call Open, move the bytes and then
 * read the final reply. lastType_ caches the TYPE last sent, and Greet and Quit clear it so a new
 * connection sends it again.
 */
#include "net/ftp/ftp_client.h"

#include <QFile>
#include <limits>

#include "net/ftp/ftp_data.h"

namespace lf::net::ftp {

// Traces: "h:2121" gives host "h" and port 2121; "::1" has several colons and no brackets, so it
// stays whole on port 21; "[::1]:990" gives "::1" and 990.
Endpoint ParseEndpoint(const std::string& text) {
  Endpoint endpoint{text, 21};
  size_t colon = text.rfind(':');
  const bool bracketed = !text.empty() && text.front() == '[';
  if (bracketed) {
    const size_t close = text.find(']');
    endpoint.host = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    // Inside brackets only a colon right after "]" can start a port.
    colon =
        close != std::string::npos && close + 1 < text.size() && text[close + 1] == ':' ? close + 1 : std::string::npos;
  } else if (colon != std::string::npos && text.find(':') != colon) {
    colon = std::string::npos;  // a bare IPv6 address
  }
  if (colon == std::string::npos) return endpoint;
  const std::string port = text.substr(colon + 1);
  // A port must be one to five digits; otherwise the host set above stays, with port 21.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return endpoint;
  if (!bracketed) endpoint.host = text.substr(0, colon);
  endpoint.port = std::stoi(port);
  return endpoint;
}

FtpReply FtpClient::Command(const std::string& command) {
  control_.Send(command);
  last_ = control_.ReadReply();
  return last_;
}

FtpReply FtpClient::Expect(const std::string& command) {
  FtpReply reply = Command(command);
  if (!reply.Positive()) throw FtpError(reply.FirstLine(), reply.code);
  return reply;
}

void FtpClient::Connect(const Endpoint& endpoint, const std::string& user, const std::string& password) {
  Greet(endpoint, kDefaultTimeoutMs);
  LoginPlan plan;
  plan.user = user;
  plan.password = password;
  Login(plan);
}

void FtpClient::Greet(const Endpoint& endpoint, int timeoutMs) {
  lastType_ = 0;
  last_ = control_.Connect(endpoint.host, endpoint.port, timeoutMs);
  // Only a 2xx greeting is accepted; a 120 or 421 greeting throws with its code.
  if (last_.code / 100 != 2) throw FtpError(last_.FirstLine(), last_.code);
}

void FtpClient::Login(const LoginPlan& plan) {
  RunLogin(plan, [this](const std::string& command) { return Command(command); });
}

// For `257 "/a ""b""" is here` the loop collects `/a "b"`, stopping at the first lone quote.
std::string FtpClient::CurrentDir() {
  const FtpReply reply = Expect("PWD");
  const std::string line = reply.FirstLine();
  const size_t open = line.find('"');
  if (open == std::string::npos) return std::string();
  std::string folder;
  for (size_t i = open + 1; i < line.size(); ++i) {
    if (line[i] != '"') {
      folder += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '"') {
      folder += '"';  // a doubled quote inside the name
      ++i;
    } else {
      break;
    }
  }
  return folder;
}

void FtpClient::ChangeDir(const std::string& folder) { Expect("CWD " + folder); }
void FtpClient::MakeDir(const std::string& folder) { Expect("MKD " + folder); }
void FtpClient::RemoveDir(const std::string& folder) { Expect("RMD " + folder); }
void FtpClient::Delete(const std::string& file) { Expect("DELE " + file); }

void FtpClient::Rename(const std::string& from, const std::string& to) {
  const FtpReply reply = Command("RNFR " + from);
  // RNTO may only follow an accepted RNFR, so anything but 350 stops before RNTO is sent.
  if (reply.code != 350) throw FtpError(reply.FirstLine(), reply.code);
  Expect("RNTO " + to);
}

void FtpClient::SetType(char type) {
  if (type == lastType_) return;
  Expect(std::string("TYPE ") + type);
  // Set only after the server accepted it, so a refused TYPE is sent again next time.
  lastType_ = type;
}

std::optional<long long> FtpClient::Size(const std::string& file) {
  SetType('I');
  const FtpReply reply = Command("SIZE " + file);
  if (reply.code != 213) return std::nullopt;
  try {
    // The number follows "213 ", so "213 1048576" gives 1048576; unreadable or out-of-range text
    // gives nullopt.
    return std::stoll(reply.FirstLine().substr(4));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void FtpClient::Store(const std::string& localPath, const std::string& remoteName) {
  QFile file(QString::fromStdString(localPath));
  if (!file.open(QIODevice::ReadOnly)) throw FtpError("Cannot open the local file " + localPath, Failure::kLocalFile);
  Store(file, remoteName, {});
}

void FtpClient::Store(QFile& file, const std::string& remoteName, const std::function<void(long long)>& sent) {
  SetType(transferType_);
  // Built before STOR because its constructor sends PASV/EPSV or PORT/EPRT; its destructor drops
  // the data connection if any later step throws.
  DataConnection data(control_, passive_);
  const FtpReply start = Command("STOR " + remoteName);
  if (!start.Preliminary()) throw FtpError(start.FirstLine(), start.code);
  data.Open();
  data.Send(file, sent);
  // The final reply comes only after Send has closed the data connection.
  last_ = control_.ReadReply();
  if (!last_.Positive()) throw FtpError(last_.FirstLine(), last_.code);
}

void FtpClient::Retrieve(const std::string& remoteName, long long offset,
                         const std::function<void(const QByteArray&)>& sink) {
  SetType(transferType_);
  DataConnection data(control_, passive_);
  if (offset > 0) {
    const FtpReply rest = Command("REST " + std::to_string(offset));
    // A zero code becomes 500 so the error is classed as a refusal.
    if (rest.code != 350) throw FtpError(rest.FirstLine(), rest.code ? rest.code : 500);
  }
  const FtpReply start = Command("RETR " + remoteName);
  if (!start.Preliminary()) throw FtpError(start.FirstLine(), start.code);
  data.Open();
  data.Receive(sink, std::numeric_limits<long long>::max());
  last_ = control_.ReadReply();
  if (!last_.Positive()) throw FtpError(last_.FirstLine(), last_.code);
}

void FtpClient::AbortTransfer() {
  try {
    if (!control_.Connected()) return;
    const std::atomic<bool>* cancel = control_.CancelFlag();
    const int timeout = control_.Timeout();
    // A cancel flag that is still set would make every wait below throw kAborted at once, so it is
    // lifted until the reads end.
    control_.SetCancelFlag(nullptr);
    control_.SetTimeout(2000);
    try {
      // Whatever the transfer still owed (226, 426, 451) and then the ABOR's own reply come
      // back; read until the server falls quiet.
      Command("ABOR");
      // Up to three further replies get 300 ms each; the first time-out throws, and the catch ends
      // the reading.
      control_.SetTimeout(300);
      for (int i = 0; i < 3; ++i) last_ = control_.ReadReply();
    } catch (const std::exception&) {
    }
    control_.SetCancelFlag(cancel);
    control_.SetTimeout(timeout);
  } catch (const std::exception&) {
  }
}

std::vector<std::string> FtpClient::List(const std::string& mask, bool detailed) {
  SetType('A');
  DataConnection data(control_, passive_);
  const std::string verb = detailed ? "LIST" : "NLST";
  const FtpReply start = Command(mask.empty() ? verb : verb + " " + mask);
  if (!start.Preliminary()) throw FtpError(start.FirstLine(), start.code);
  data.Open();
  std::string text;
  // More than kMaxListing (16 MiB) in total fails with kProtocol.
  data.Receive([&text](const QByteArray& piece) { text.append(piece.constData(), static_cast<size_t>(piece.size())); },
               kMaxListing);
  last_ = control_.ReadReply();
  if (!last_.Positive()) throw FtpError(last_.FirstLine(), last_.code);
  return SplitListing(text);
}

void FtpClient::Quit() {
  try {
    // Unlike ControlChannel::Quit, this reads the QUIT reply; errors are swallowed so that the
    // close always runs.
    if (control_.Connected()) Command("QUIT");
  } catch (const std::exception&) {
  }
  control_.Close();
  lastType_ = 0;
}

// "a\r\nb\n" gives "a" and "b"; "a\n\nb" gives "a", "" and "b"; an empty text gives no lines.
std::vector<std::string> SplitListing(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace lf::net::ftp
