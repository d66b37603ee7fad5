/*
 * Maps the connections' failures onto numeric error codes and turns codes back into names.
 * ErrorName looks a code up by position in a name table, so each enum value must equal its name's
 * index. FailureCode picks a code from the failure's kind: socket failures go through
 * SocketErrorCode, and a refusal by the server returns the caller's `refused`. RefusalCode can
 * supply that value from the refused command's verb and reply number.
 */
#include "net/ftp_sessions/ftp_errors.h"

#include <QAbstractSocket>

namespace lf::net::ftp_sessions {

std::optional<std::string> ErrorName(int code) {
  // The position in the table is the code: "ftpNone" is at 0 (kFtpNone), "ftpProtocolError" at 12
  // (kFtpProtocolError) and "ftpTransferResumeFailed" at 37 (kFtpTransferResumeFailed), so adding
  // or removing a name shifts every code after it.
  static const char* const kNames[] = {
      "ftpNone",
      "ftpNetworkDown",
      "ftpInvalidAddress",
      "ftpInternalError",
      "ftpGeneralWinsockError",
      "ftpConnAborted",
      "ftpConnReset",
      "ftpConnectTimeOut",
      "ftpOutofSockets",
      "ftpNetworkUnreachable",
      "ftpAddressNotAvailable",
      "ftpConnectionRefused",
      "ftpProtocolError",
      "ftpCanceled",
      "ftpUnknown",
      "ftpAddressResolutionError",
      "ftpPrematureDisconnect",
      "ftpHostUnreachable",
      "ftpNoServer",
      "ftpNoProxyServer",
      "ftpFileOpen",
      "ftpFileWrite",
      "ftpFileRead",
      "ftpFileNotFound",
      "ftpTimeOut",
      "ftpServerDown",
      "ftpAccessDenied",
      "ftpDataError",
      "ftpResumeFailed",
      "ftpPermissionDenied",
      "ftpBadURL",
      "ftpTransferType",
      "ftpTransferPort",
      "ftpTransferFatalPort",
      "ftpTransferGet",
      "ftpTransferPut",
      "ftpTransferFatalError",
      "ftpTransferResumeFailed",
  };
  // The table has 38 names, so only 0 to 37 have a name; -1 or 38 gives nullopt.
  if (code < 0 || code >= static_cast<int>(std::size(kNames))) return std::nullopt;
  return std::string(kNames[code]);
}

int SocketErrorCode(int socketError) {
  // The returned numbers are indices into ErrorName's table, for example 11
  // "ftpConnectionRefused", 6 "ftpConnReset", 15 "ftpAddressResolutionError" and 10 for both
  // address errors. Any other socket error becomes 3, "ftpInternalError".
  switch (static_cast<QAbstractSocket::SocketError>(socketError)) {
    case QAbstractSocket::ConnectionRefusedError: return 11;
    case QAbstractSocket::RemoteHostClosedError: return 6;
    case QAbstractSocket::HostNotFoundError: return 15;
    case QAbstractSocket::SocketAccessError: return 2;
    case QAbstractSocket::SocketResourceError: return 8;
    case QAbstractSocket::SocketTimeoutError: return 7;
    case QAbstractSocket::NetworkError: return 9;
    case QAbstractSocket::AddressInUseError:
    case QAbstractSocket::SocketAddressNotAvailableError: return 10;
    default: return 3;
  }
}

int FailureCode(const ftp::FtpError& error, int refused) {
  switch (error.Kind()) {
    case ftp::Failure::kReply: return refused;
    case ftp::Failure::kSocket: return SocketErrorCode(error.SocketError());
    case ftp::Failure::kConnectTimeout: return kFtpConnectTimeOut;
    case ftp::Failure::kTimeout: return kFtpTimeOut;
    case ftp::Failure::kClosed: return kFtpPrematureDisconnect;
    case ftp::Failure::kAborted: return kFtpCanceled;
    case ftp::Failure::kDataConnection: return kFtpDataError;
    case ftp::Failure::kLocalFile: return kFtpFileRead;
    case ftp::Failure::kProtocol: return kFtpProtocolError;
  }
  // Reached only when Kind() yields a value none of the cases above name; the switch has no
  // default.
  return kFtpInternalError;
}

}  // namespace lf::net::ftp_sessions

namespace lf::net::ftp_sessions {

// The verb is everything before the first blank, or the whole line if there is none, and it is
// compared case-sensitively. The verb wins over the reply code: "RETR a.txt" refused with 550
// gives kFtpTransferGet, while "DELE a.txt" with 550 falls through to kFtpPermissionDenied, and
// "DELE a.txt" with 500 gives kFtpProtocolError.
int RefusalCode(const std::string& command, int replyCode) {
  const std::string verb = command.substr(0, command.find(' '));
  if (verb == "USER" || verb == "PASS" || verb == "ACCT") return kFtpAccessDenied;
  if (verb == "REST") return kFtpTransferResumeFailed;
  if (verb == "TYPE") return kFtpTransferType;
  if (verb == "PORT" || verb == "EPRT" || verb == "PASV" || verb == "EPSV") return kFtpTransferPort;
  if (verb == "RETR") return kFtpTransferGet;
  if (verb == "STOR") return kFtpTransferPut;
  if (replyCode == 550 || replyCode == 553 || replyCode == 530) return kFtpPermissionDenied;
  return kFtpProtocolError;
}

}  // namespace lf::net::ftp_sessions
