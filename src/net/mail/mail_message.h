#pragma once
// Mail as the mail commands build it: recipient lists, the header lines we write ourselves
// (Date, Message-ID, MIME-Version, From, To, an RFC 2047 Subject), the body type and the
// attachment list. Outside text never becomes a header line of its own: addresses with a line
// break are refused, a subject with one is encoded.
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lf::net::mail {

class MailError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Mailbox {
  std::string display;  // may be empty
  std::string address;  // what goes into MAIL FROM / RCPT TO
};

// "a@x; Name <b@y>, c@z": every ";" counts as ",", a display name may precede an address in
// angle brackets (quoted names may hold commas), empty items are skipped. Throws MailError for a
// line break or an address that is empty or has no "@"-free local form we could send.
std::vector<Mailbox> ParseAddressList(std::string_view list);

// The header form of a mailbox: `"Name" <a@x>` (the name encoded when it is not ASCII) or `a@x`.
std::string FormatMailbox(const Mailbox& mailbox);

// An RFC 2047 encoded header text ("=?UTF-8?B?...?=" words, folded), or the text itself when it
// is printable ASCII.
std::string EncodeHeaderText(std::string_view text);

// "Sat, 12 Dec 2026 10:00:00 +0100".
std::string FormatDate(std::time_t when);

// Attachment names split at ";": an empty item between separators is kept, an empty last item
// is dropped (so "" gives none).
std::vector<std::string> SplitAttachments(std::string_view list);

struct MailMessage {
  std::string from;         // header text of the sender
  std::vector<Mailbox> to;  // the To header
  std::string subject;
  std::string body;
  bool html = false;
  std::vector<std::string> attachments;  // native paths
};

// The header lines (without line ends). `unique` makes the Message-ID's left part.
std::vector<std::string> HeaderLines(const MailMessage& message, std::time_t when, const std::string& unique);

// The arguments of xdg-email for the client-side mail, each field its own argument.
std::vector<std::string> XdgEmailArguments(const std::string& recipient, const std::string& subject,
                                           const std::string& body, const std::vector<std::string>& attachments);

}  // namespace lf::net::mail
