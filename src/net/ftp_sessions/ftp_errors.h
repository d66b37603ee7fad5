#pragma once
// The connections' error codes and their names, and how failures of the client map onto them.
#include <optional>
#include <string>

#include "net/ftp/ftp_reply.h"

namespace lf::net::ftp_sessions {

enum ErrorCode : int {
  kFtpNone = 0,
  kFtpInvalidAddress = 2,
  kFtpInternalError = 3,
  kFtpConnAborted = 5,
  kFtpConnectTimeOut = 7,
  kFtpProtocolError = 12,
  kFtpCanceled = 13,
  kFtpPrematureDisconnect = 16,
  kFtpNoServer = 18,
  kFtpFileOpen = 20,
  kFtpFileWrite = 21,
  kFtpFileRead = 22,
  kFtpFileNotFound = 23,
  kFtpTimeOut = 24,
  kFtpAccessDenied = 26,
  kFtpDataError = 27,
  kFtpPermissionDenied = 29,
  kFtpTransferType = 31,
  kFtpTransferPort = 32,
  kFtpTransferGet = 34,
  kFtpTransferPut = 35,
  kFtpTransferFatalError = 36,
  kFtpTransferResumeFailed = 37,
};

// "ftpNone" ... "ftpTransferResumeFailed"; nullopt outside the table.
std::optional<std::string> ErrorName(int code);

// The code of a QAbstractSocket::SocketError.
int SocketErrorCode(int socketError);

// The code for a failure; a refusal by the server gives `refused`.
int FailureCode(const ftp::FtpError& error, int refused);

}  // namespace lf::net::ftp_sessions

namespace lf::net::ftp_sessions {

// The code for the server refusing `command` (the command line sent) with `replyCode`.
int RefusalCode(const std::string& command, int replyCode);

}  // namespace lf::net::ftp_sessions
