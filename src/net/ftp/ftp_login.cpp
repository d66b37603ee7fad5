/*
 * Runs the login through the caller's CommandFn: ReachTarget does the proxy-specific part and
 * returns the reply to the USER naming the real user, then RunLogin answers 331 with PASS and 332
 * with ACCT.
 */
#include "net/ftp/ftp_login.h"

namespace lf::net::ftp {

namespace {

bool Is(const FtpReply& reply, int hundreds) { return reply.code / 100 == hundreds; }

[[noreturn]] void Refused(const FtpReply& reply) { throw FtpError(reply.FirstLine(), reply.code ? reply.code : 500); }

std::string HostAndPort(const LoginPlan& plan) {
  // Port 21 is left out: "h" on port 21, "h:2121" otherwise.
  return plan.port == 21 ? plan.host : plan.host + ":" + std::to_string(plan.port);
}

// The proxy's part; returns the reply to the USER command that names the real user.
FtpReply ReachTarget(const LoginPlan& plan, const CommandFn& command) {
  // An empty user logs in as "anonymous".
  const std::string user = plan.user.empty() ? std::string("anonymous") : plan.user;
  switch (plan.proxy) {
    case ProxyType::kNone: return command("USER " + user);
    case ProxyType::kHost: {
      const FtpReply reply = command("HOST " + plan.host);
      if (!Is(reply, 3)) Refused(reply);
      return command("USER " + user);
    }
    case ProxyType::kHostUser: return command("USER " + HostAndPort(plan) + "!" + user);
    case ProxyType::kOpen: {
      const FtpReply reply = command("OPEN " + plan.host);
      if (!Is(reply, 2)) Refused(reply);
      return command("USER " + user);
    }
    case ProxyType::kSite: {
      FtpReply reply = command("USER " + plan.proxyUser);
      // This is the proxy's own login; PASS is sent only when USER answers 3xx.
      if (Is(reply, 3)) reply = command("PASS " + plan.proxyPassword);
      if (!Is(reply, 2)) Refused(reply);
      reply = command("SITE " + plan.host);
      if (!Is(reply, 2)) Refused(reply);
      return command("USER " + user);
    }
    case ProxyType::kUserSite: return command("USER " + user + "@" + HostAndPort(plan));
  }
  // Reached only for a value outside the enumerators.
  return command("USER " + user);
}

}  // namespace

FtpReply RunLogin(const LoginPlan& plan, const CommandFn& command) {
  FtpReply reply = ReachTarget(plan, command);
  if (reply.code == 331) reply = command("PASS " + plan.password);
  if (reply.code == 332) reply = command("ACCT " + plan.account);
  // Only 230 or 202 succeeds, so a 230 to USER needs no PASS.
  if (reply.code != 230 && reply.code != 202) Refused(reply);
  return reply;
}

}  // namespace lf::net::ftp
