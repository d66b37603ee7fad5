#include "net/ftp/ftp_client.h"

#include <QFile>

#include "net/ftp/ftp_data.h"

namespace lf::net::ftp {

Endpoint ParseEndpoint(const std::string& text) {
  Endpoint endpoint{text, 21};
  size_t colon = text.rfind(':');
  const bool bracketed = !text.empty() && text.front() == '[';
  if (bracketed) {
    const size_t close = text.find(']');
    endpoint.host = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    colon = close != std::string::npos && close + 1 < text.size() && text[close + 1] == ':' ? close + 1 : std::string::npos;
  } else if (colon != std::string::npos && text.find(':') != colon) {
    colon = std::string::npos;  // a bare IPv6 address
  }
  if (colon == std::string::npos) return endpoint;
  const std::string port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return endpoint;
  if (!bracketed) endpoint.host = text.substr(0, colon);
  endpoint.port = std::stoi(port);
  return endpoint;
}

FtpReply FtpClient::Command(const std::string& command) {
  last_ = control_.Command(command);
  return last_;
}

FtpReply FtpClient::Expect(const std::string& command) {
  FtpReply reply = Command(command);
  if (!reply.Positive()) throw FtpError(reply.FirstLine(), reply.code);
  return reply;
}

void FtpClient::Connect(const Endpoint& endpoint, const std::string& user, const std::string& password) {
  last_ = control_.Connect(endpoint.host, endpoint.port);
  if (last_.code != 220) throw FtpError(last_.FirstLine(), last_.code);
  FtpReply reply = Command("USER " + (user.empty() ? std::string("anonymous") : user));
  if (reply.code == 331) reply = Command("PASS " + password);
  if (reply.code != 230 && reply.code != 202) throw FtpError(reply.FirstLine(), reply.code);
}

void FtpClient::ChangeDir(const std::string& folder) { Expect("CWD " + folder); }
void FtpClient::MakeDir(const std::string& folder) { Expect("MKD " + folder); }
void FtpClient::RemoveDir(const std::string& folder) { Expect("RMD " + folder); }
void FtpClient::Delete(const std::string& file) { Expect("DELE " + file); }

void FtpClient::Rename(const std::string& from, const std::string& to) {
  const FtpReply reply = Command("RNFR " + from);
  if (reply.code != 350) throw FtpError(reply.FirstLine(), reply.code);
  Expect("RNTO " + to);
}

void FtpClient::SetType(char type) { Expect(std::string("TYPE ") + type); }

std::optional<long long> FtpClient::Size(const std::string& file) {
  SetType('I');
  const FtpReply reply = Command("SIZE " + file);
  if (reply.code != 213) return std::nullopt;
  try {
    return std::stoll(reply.FirstLine().substr(4));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void FtpClient::Store(const std::string& localPath, const std::string& remoteName) {
  QFile file(QString::fromStdString(localPath));
  if (!file.open(QIODevice::ReadOnly)) throw FtpError("Cannot open the local file " + localPath);
  SetType('I');
  DataConnection data(control_, passive_);
  const FtpReply start = Command("STOR " + remoteName);
  if (!start.Preliminary()) throw FtpError(start.FirstLine(), start.code);
  data.Open();
  data.Send(file);
  last_ = control_.ReadReply();
  if (!last_.Positive()) throw FtpError(last_.FirstLine(), last_.code);
}

std::vector<std::string> FtpClient::List(const std::string& mask, bool detailed) {
  SetType('A');
  DataConnection data(control_, passive_);
  const std::string verb = detailed ? "LIST" : "NLST";
  const FtpReply start = Command(mask.empty() ? verb : verb + " " + mask);
  if (!start.Preliminary()) throw FtpError(start.FirstLine(), start.code);
  data.Open();
  std::string text;
  data.Receive([&text](const QByteArray& piece) { text.append(piece.constData(), static_cast<size_t>(piece.size())); },
               kMaxListing);
  last_ = control_.ReadReply();
  if (!last_.Positive()) throw FtpError(last_.FirstLine(), last_.code);
  return SplitListing(text);
}

void FtpClient::Quit() {
  try {
    if (control_.Connected()) Command("QUIT");
  } catch (const std::exception&) {
  }
  control_.Close();
}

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
