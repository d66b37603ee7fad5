#pragma once
// The FTP connection commands ("ftp_..."): ten numbered connections, each an FtpSession, and one
// protocol logger. Commands that start an operation wait for it in synchronous mode, turning the
// event loop (without user input) so that further commands are served meanwhile.
#include <array>
#include <memory>
#include <string>

#include "net/ftp_sessions/ftp_logger.h"
#include "net/ftp_sessions/session.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::net::ftp_sessions {

inline constexpr int kConnections = 10;

class FtpSessionsFamily {
 public:
  FtpSessionsFamily();
  ~FtpSessionsFamily();

  void RegisterCommands(bridge::CommandTable& table);

 private:
  using SessionPtr = std::shared_ptr<FtpSession>;

  std::shared_ptr<FtpSession>& Slot(int number);
  // The connection named by argument `arg` (strict conversion); fails for an empty slot.
  SessionPtr Connection(bridge::CommandContext& ctx, int arg = 1);
  // Waits until `session` is idle or closed.
  static void Wait(bridge::CommandContext& ctx, const SessionPtr& session);
  // Waits after a started operation unless the connection is asynchronous.
  static void Settle(bridge::CommandContext& ctx, const SessionPtr& session, bool started);
  // Two refreshes of the listings, each waited for.
  static SessionState Refreshed(bridge::CommandContext& ctx, const SessionPtr& session);

  void RegisterSetup(bridge::CommandTable& table);
  void RegisterStatus(bridge::CommandTable& table);
  void RegisterListings(bridge::CommandTable& table);
  void RegisterOperations(bridge::CommandTable& table);
  void RegisterMultiItem(bridge::CommandTable& table);

  std::array<SessionPtr, kConnections> slots_;
  FtpLogger logger_;
};

}  // namespace lf::net::ftp_sessions
