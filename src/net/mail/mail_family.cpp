/*
 * Implements the four mail commands on top of the transfer driver, the MX lookup and xdg-email.
 * Server sends go through Submit, and busy_ lets only one run at a time. Direct sends build a
 * Delivery, look up the exchangers of the recipient's domain, and hand them to a DirectDelivery
 * plan. That plan's hooks call Submit, pause on the event loop and write the result variable.
 * Every asynchronous callback first checks a weak pointer to alive_, so callbacks that arrive
 * after this object is gone do nothing.
 */
#include "net/mail/mail_family.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cctype>
#include <filesystem>
#include <random>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "net/mail/mx_resolver.h"
#include "platform/paths.h"
#include "platform/spawn.h"
#include "services/event_loop.h"
#include "services/player_control.h"

namespace lf::net::mail {

namespace {

using bridge::CommandContext;

constexpr int kSmtpPort = 25;

// Allows only letters, digits, dots, hyphens and underscores, up to 253 characters, so no "/", "@"
// or ":" can reach the SMTP URL.
bool IsHostName(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  }
  return true;
}

bool IsBracketedIpv6(const std::string& host) {
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
  for (size_t i = 1; i + 1 < host.size(); ++i) {
    const char c = host[i];
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
  }
  return true;
}

// Returns 16 hex digits from a 64-bit engine seeded once, then a dot and the current time in
// seconds.
std::string UniqueId() {
  static std::mt19937_64 random{std::random_device{}()};
  char text[40];
  std::snprintf(text, sizeof text, "%016llx.%lld", static_cast<unsigned long long>(random()),
                static_cast<long long>(std::time(nullptr)));
  return text;
}

// The bare addresses of all lists, in order.
std::vector<std::string> Envelope(std::initializer_list<const std::vector<Mailbox>*> lists) {
  std::vector<std::string> addresses;
  for (const auto* list : lists) {
    for (const Mailbox& box : *list) addresses.push_back(box.address);
  }
  return addresses;
}

std::vector<net::MailPart> Parts(const MailMessage& message) {
  std::vector<net::MailPart> parts;
  net::MailPart body;
  // The body is always the first part; attachment parts carry only a file path.
  body.type = message.html ? "text/html; charset=utf-8" : "text/plain; charset=utf-8";
  body.text = message.body;
  parts.push_back(std::move(body));
  for (const std::string& file : message.attachments) {
    net::MailPart attachment;
    attachment.filePath = file;
    parts.push_back(std::move(attachment));
  }
  return parts;
}

// Reaps the mail program when it ends, from the event loop.
void ReapLater(platform::Child child) {
  // The pidfd becomes readable when the child exits. The notifier then reaps the child without
  // blocking, closes the descriptor and deletes itself.
  auto* notifier = new QSocketNotifier(child.pidfd, QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, child] {
    ::waitpid(child.pid, nullptr, WNOHANG);
    notifier->setEnabled(false);
    ::close(child.pidfd);
    notifier->deleteLater();
  });
}

}  // namespace

std::optional<std::string> SmtpUrl(const std::string& server, const std::string& heloName) {
  std::string host = server;
  int port = kSmtpPort;
  // The last colon splits off a port unless the text is bracketed and that colon does not follow
  // the "]". So "[::1]:26" splits into "[::1]" and 26, while "[::1]" keeps its colons and gets
  // port 25.
  const size_t colon = server.rfind(':');
  const bool bracketed = !server.empty() && server.front() == '[';
  if (colon != std::string::npos && (!bracketed || server[colon - 1] == ']')) {
    host = server.substr(0, colon);
    const std::string digits = server.substr(colon + 1);
    // Allowing at most five digits keeps std::stoi in range; a value such as 0 or 99999 is then
    // rejected by the range check below.
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        })) {
      return std::nullopt;
    }
    port = std::stoi(digits);
  }
  if (port <= 0 || port > 65535 || !(IsHostName(host) || IsBracketedIpv6(host))) return std::nullopt;
  return "smtp://" + host + ":" + std::to_string(port) + "/" + heloName;
}

// State of one direct send, shared by the MX lookup callback and the plan's hooks. mxPort stays 25
// unless the environment overrides it.
struct MailFamily::Delivery {
  std::string resultName;
  std::vector<std::string> headers;
  net::MailEnvelope envelope;
  int mxPort = kSmtpPort;
  std::unique_ptr<DirectDelivery> plan;
};

MailFamily::MailFamily(services::EventLoop& loop, services::PlayerControl& player, net::TransferDriver& driver,
                       EnvironmentLookup environment, RetryPolicy retry)
    : loop_(loop), player_(player), driver_(driver), environment_(std::move(environment)), retry_(retry) {}

// Callbacks test expired() on weak copies of alive_, which only this object owns. Once it is
// destroyed, those checks return early.
MailFamily::~MailFamily() { *alive_ = false; }

void MailFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kMailFamily;
  table.Register(family, "sendmail_clientside", [this](CommandContext& ctx) { SendClientSide(ctx); });
  table.Register(family, "sendmail", [this](CommandContext& ctx) { SendDirect(ctx); });
  table.Register(family, "sendmail_adv", [this](CommandContext& ctx) { SendThroughServer(ctx, true); });
  table.Register(family, "sendmail_adv_noauth", [this](CommandContext& ctx) { SendThroughServer(ctx, false); });
}

std::string MailFamily::HeloName() const {
  char name[256] = {};
  // gethostname gets one byte less than the zeroed buffer, so the name always ends in a zero. A
  // failure, or a name that IsHostName rejects, gives "localhost".
  if (::gethostname(name, sizeof name - 1) != 0 || !IsHostName(name)) return "localhost";
  return name;
}

void MailFamily::Submit(const std::string& url, const std::string& user, const std::string& password, net::MailTls tls,
                        bool verifyPeer, const std::vector<std::string>& headers, net::MailEnvelope envelope,
                        std::function<void(bool)> done) {
  net::TransferRequest request;
  request.scheme = net::Scheme::kSmtp;
  request.url = url;
  request.user = user;
  request.password = password;
  request.headers = headers;
  envelope.tls = tls;
  envelope.verifyPeer = verifyPeer;
  request.mail = envelope;
  net::TransferCallbacks callbacks;
  std::weak_ptr<bool> alive = alive_;
  // The lambda copies url, headers, envelope and done, so a retry still has them. The retry passes
  // an empty user, so it cannot retry again.
  callbacks.onDone = [=, this](const net::TransferResult& result) {
    if (alive.expired()) return;
    if (!result.ok && result.tlsRefused && !user.empty()) {
      // Credentials go only over TLS: without it the message is sent as to an open server.
      try {
        Submit(url, "", "", net::MailTls::kTry, verifyPeer, headers, envelope, done);
      } catch (const std::exception&) {
        done(false);
      }
      return;
    }
    done(result.ok);
  };
  driver_.Start(request, std::move(callbacks));
}

void MailFamily::SendThroughServer(CommandContext& ctx, bool withCredentials) {
  // A call made while a server send is running is dropped, and no result is given.
  if (busy_) return;
  int arg = 1;
  const std::string server = ctx.Value(arg++);
  // Argument positions shift with credentials: server, user, password, sender, To, Bcc, subject,
  // body and last are 1 to 9. Without credentials they are the same list minus user and password,
  // at 1 to 7.
  const std::string user = withCredentials ? ctx.Value(arg++) : "";
  const std::string password = withCredentials ? ctx.Value(arg++) : "";
  MailMessage message;
  message.from = ctx.Value(arg++);
  const std::string recipients = ctx.Value(arg++);
  const std::string blindCopies = ctx.Value(arg++);
  message.subject = ctx.Value(arg++);
  message.body = ctx.Value(arg++);
  const std::string last = ctx.Value(arg++);

  busy_ = true;
  try {
    // The last argument is either "html", which makes the body HTML with no attachments, or a
    // ";"-separated attachment list. Each listed file must be an existing regular file, or nothing
    // is sent.
    message.html = last == "html";
    if (!message.html) {
      for (const std::string& name : SplitAttachments(last)) {
        const std::string path = platform::NativePath(name);
        std::error_code error;
        if (name.empty() || !std::filesystem::is_regular_file(path, error)) throw MailError("no attachment " + name);
        message.attachments.push_back(std::filesystem::absolute(path).string());
      }
    }
    message.to = ParseAddressList(recipients);
    const std::vector<Mailbox> bcc = ParseAddressList(blindCopies);
    const std::vector<Mailbox> sender = ParseAddressList(message.from);
    const auto url = SmtpUrl(server, HeloName());
    // Sending needs a valid server address, exactly one sender address and at least one To or Bcc
    // recipient.
    if (!url || sender.size() != 1 || (message.to.empty() && bcc.empty())) throw MailError("cannot send");
    net::MailEnvelope envelope;
    envelope.from = sender[0].address;
    // Bcc addresses go only into the envelope; HeaderLines sees only message.to.
    envelope.recipients = Envelope({&message.to, &bcc});
    envelope.parts = Parts(message);
    // Credentials are used only with a non-empty user, and then TLS is required; otherwise TLS is
    // only tried. The peer is verified here, unlike in direct delivery.
    const bool authenticate = withCredentials && !user.empty();
    std::weak_ptr<bool> alive = alive_;
    Submit(*url, authenticate ? user : "", authenticate ? password : "",
           authenticate ? net::MailTls::kRequire : net::MailTls::kTry, true,
           HeaderLines(message, std::time(nullptr), UniqueId()), std::move(envelope), [this, alive](bool) {
             if (!alive.expired()) busy_ = false;
           });
  } catch (const std::exception&) {
    busy_ = false;  // the movie is not told
  }
}

void MailFamily::SendDirect(CommandContext& ctx) {
  // Arguments: 1 sender, 2 recipient list, 3 subject, 4 body, 5 the variable that receives "true"
  // or "false".
  const std::string sender = ctx.Value(1);
  const std::string recipient = ctx.Value(2);
  MailMessage message;
  message.from = sender;
  message.subject = ctx.Value(3);
  message.body = ctx.Value(4);
  auto delivery = std::make_shared<Delivery>();
  delivery->resultName = ctx.Name(5);

  std::string domain;
  try {
    message.to = ParseAddressList(recipient);
    const std::vector<Mailbox> from = ParseAddressList(sender);
    if (message.to.empty() || from.size() != 1) throw MailError("no sender or recipient");
    delivery->headers = HeaderLines(message, std::time(nullptr), UniqueId());
    // HeaderLines begins with Date, Message-ID and From, so Sender goes right after From and
    // before To.
    delivery->headers.insert(delivery->headers.begin() + 3, "Sender: " + sender);
    delivery->envelope.from = from[0].address;
    delivery->envelope.recipients = Envelope({&message.to});
    delivery->envelope.parts = Parts(message);
    // Only the first recipient's domain is looked up; all recipients are sent through that
    // domain's exchangers.
    domain = DomainOf(message.to[0].address);
  } catch (const MailError&) {
    ctx.SetBoolResult(5, false);  // no attempt can succeed
    return;
  }
  if (auto port = environment_("LUMENFORGE_MX_PORT")) {
    try {
      delivery->mxPort = std::stoi(*port);
    } catch (const std::exception&) {
    }
  }
  const std::optional<DnsServer> dns = ChooseDnsServer(environment_("LUMENFORGE_DNS_SERVER"));
  if (!dns) return;  // no exchanger can be found: nothing is written
  deliveries_.push_back(delivery);
  std::weak_ptr<bool> alive = alive_;
  LookUpExchangers(*dns, domain, [this, alive, delivery, domain](MxAnswer answer) {
    if (alive.expired()) return;
    std::vector<std::string> exchangers;
    // Found records become exchangers in preference order, and no records means the domain itself
    // is tried. Any other outcome leaves the list empty, so the plan finishes at once without
    // writing the result variable.
    if (answer.outcome == MxOutcome::kFound) {
      SortExchangers(answer.records);
      for (const MxRecord& record : answer.records) exchangers.push_back(record.host);
    } else if (answer.outcome == MxOutcome::kNoRecords) {
      exchangers.push_back(domain);  // the implicit exchanger
    }
    StartDelivery(delivery, std::move(exchangers));
  });
}

void MailFamily::StartDelivery(std::shared_ptr<Delivery> delivery, std::vector<std::string> exchangers) {
  std::weak_ptr<bool> alive = alive_;
  // The hooks capture a raw pointer. The Delivery stays alive because deliveries_ holds it until
  // the deferred removal in finished.
  Delivery* d = delivery.get();
  DirectDelivery::Hooks hooks;
  hooks.attempt = [this, d](const std::string& host, std::function<void(bool)> done) {
    const auto url = SmtpUrl(host + ":" + std::to_string(d->mxPort), HeloName());
    if (!url) return done(false);
    try {
      Submit(*url, "", "", net::MailTls::kTry, false, d->headers, d->envelope, done);
    } catch (const std::exception&) {
      done(false);
    }
  };
  hooks.after = [this, alive](int ms, std::function<void()> then) {
    loop_.After(ms, [alive, then] {
      if (!alive.expired()) then();
    });
  };
  hooks.report = [this, d](bool delivered) { player_.SetVariable(d->resultName, delivered ? "true" : "false"); };
  hooks.finished = [this, alive, d] {
    loop_.After(0, [this, alive, d] {  // not from inside the plan's own call
      if (alive.expired()) return;
      // Removing the Delivery destroys its plan, whose Start or Attempted may still be on the
      // stack when finished runs; the zero-delay timer waits until that call has returned.
      deliveries_.remove_if([d](const std::shared_ptr<Delivery>& each) { return each.get() == d; });
    });
  };
  d->plan = std::make_unique<DirectDelivery>(std::move(exchangers), retry_, std::move(hooks));
  d->plan->Start();
}

void MailFamily::SendClientSide(CommandContext& ctx) {
  const std::string recipient = ctx.Value(1);
  const std::string subject = ctx.Value(2);
  const std::string body = ctx.Value(3);
  const std::string attachments = ctx.Value(4);
  std::vector<std::string> files;
  // Empty names are skipped, and the rest are made absolute without checking that they exist.
  for (const std::string& name : SplitAttachments(attachments)) {
    if (!name.empty()) files.push_back(std::filesystem::absolute(platform::NativePath(name)).string());
  }
  platform::SpawnRequest request;
  request.argv = XdgEmailArguments(recipient, subject, body, files);
  request.program = platform::FindInPath("xdg-email", environment_("PATH").value_or("/usr/bin:/bin"));
  if (request.program.empty()) throw std::runtime_error("Cannot start the mail program: xdg-email was not found");
  try {
    ReapLater(platform::Spawn(request));
  } catch (const platform::SpawnError& error) {
    throw std::runtime_error(std::string("Cannot start the mail program: ") + error.what());
  }
}

}  // namespace lf::net::mail
