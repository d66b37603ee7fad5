#pragma once
// The mail commands: "sendmail_clientside" hands the message to the user's mail program
// (xdg-email), "sendmail_adv" and "sendmail_adv_noauth" send through a given SMTP server, and
// "sendmail" delivers straight to the recipient domain's mail exchangers. Sending runs on the
// transfer driver in the background; the commands return at once.
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/mail/direct_delivery.h"
#include "net/mail/mail_message.h"
#include "net/transfer.h"

namespace lf::services {
class PlayerControl;
}
namespace lf::services {
class EventLoop;
}
namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::net::mail {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// "host" or "host:port" (port 25 by default) as an SMTP address; nullopt when it is not a host
// name or a numeric address, so nothing else can reach the URL.
std::optional<std::string> SmtpUrl(const std::string& server, const std::string& heloName);

class MailFamily {
 public:
  MailFamily(services::EventLoop& loop, services::PlayerControl& player, net::TransferDriver& driver,
             EnvironmentLookup environment, RetryPolicy retry = {});
  ~MailFamily();

  void RegisterCommands(bridge::CommandTable& table);
  bool Busy() const { return busy_; }

 private:
  struct Delivery;

  void SendClientSide(bridge::CommandContext& ctx);
  void SendDirect(bridge::CommandContext& ctx);
  void SendThroughServer(bridge::CommandContext& ctx, bool withCredentials);
  // Sends one message; `done` gets whether the server took it.
  void Submit(const std::string& url, const std::string& user, const std::string& password, net::MailTls tls,
              bool verifyPeer, const std::vector<std::string>& headers, net::MailEnvelope envelope,
              std::function<void(bool)> done);
  void StartDelivery(std::shared_ptr<Delivery> delivery, std::vector<std::string> exchangers);
  std::string HeloName() const;

  services::EventLoop& loop_;
  services::PlayerControl& player_;
  net::TransferDriver& driver_;
  EnvironmentLookup environment_;
  RetryPolicy retry_;
  bool busy_ = false;
  std::list<std::shared_ptr<Delivery>> deliveries_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lf::net::mail
