/*
 * Parses and formats the parts of a mail message: address lists into Mailboxes, header text into
 * RFC 2047 words, mailboxes, dates and the fixed header lines. It also splits attachment lists and
 * builds the xdg-email arguments. Parsing and header building throw MailError for input that could
 * start a header line of its own.
 */
#include "net/mail/mail_message.h"

#include <algorithm>

namespace lf::net::mail {

namespace {

// The explicit length keeps the NUL in the set, so "\r", "\n" and NUL all count as line breaks.
bool HasLineBreak(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == text.npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Every 3 bytes become 4 digits; a final 1 or 2 bytes are padded with "==" or "=" respectively.
std::string Base64(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// Length of the UTF-8 sequence starting with `lead` (1 for stray bytes).
size_t SequenceLength(unsigned char lead) {
  // Lead bytes 0xf0 to 0xf7 give 4, 0xe0 to 0xef give 3 and 0xc0 to 0xdf give 2; continuation
  // bytes and 0xf8 upward give 1.
  if (lead >= 0xf0 && lead < 0xf8) return 4;
  if (lead >= 0xe0) return lead < 0xf0 ? 3 : 1;
  if (lead >= 0xc0) return 2;
  return 1;
}

// Splits the items of a list at commas outside quotes and angle brackets.
std::vector<std::string> SplitItems(std::string_view list) {
  std::vector<std::string> items;
  std::string current;
  bool quoted = false;
  int angle = 0;
  for (char c : list) {
    // Quotes toggle, and the angle depth never drops below zero, so a stray ">" is kept as text.
    // For example, "a@x; Ann <b@y>" gives "a@x" and " Ann <b@y>".
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '<') ++angle;
    if (!quoted && c == '>' && angle > 0) --angle;
    if ((c == ',' || c == ';') && !quoted && angle == 0) {
      items.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  items.push_back(current);
  return items;
}

Mailbox ParseMailbox(const std::string& item) {
  Mailbox box;
  // The last "<" that has a ">" after it encloses the address. For example, `"Ann" <a@x>` gives
  // display Ann and address a@x; text without brackets becomes the whole address.
  const size_t open = item.rfind('<');
  if (open != std::string::npos && item.find('>', open) != std::string::npos) {
    box.address = Trim(std::string_view(item).substr(open + 1, item.find('>', open) - open - 1));
    std::string display = Trim(std::string_view(item).substr(0, open));
    if (display.size() >= 2 && display.front() == '"' && display.back() == '"')
      display = display.substr(1, display.size() - 2);
    box.display = display;
  } else {
    box.address = item;
  }
  // A space, tab, angle bracket or quote left in any address makes the whole list throw.
  const bool bad = box.address.empty() || box.address.find_first_of(" \t<>\"") != std::string::npos;
  if (bad) throw MailError("Not a mail address: '" + item + "'");
  return box;
}

}  // namespace

std::vector<Mailbox> ParseAddressList(std::string_view list) {
  if (HasLineBreak(list)) throw MailError("Line breaks are not allowed in mail addresses");
  std::vector<Mailbox> boxes;
  for (const std::string& raw : SplitItems(list)) {
    const std::string item = Trim(raw);
    if (!item.empty()) boxes.push_back(ParseMailbox(item));
  }
  return boxes;
}

std::string EncodeHeaderText(std::string_view text) {
  if (IsPrintableAscii(text)) return std::string(text);
  // Each encoded word holds at most 45 bytes (60 base64 digits) and never splits a character.
  constexpr size_t kChunk = 45;
  std::string out;
  // For example, 30 two-byte characters (60 bytes) make a word of 22 characters (44 bytes), since
  // a 23rd would pass 45, and then a word of 8. Words after the first are folded with CRLF and a
  // space.
  for (size_t start = 0; start < text.size();) {
    size_t end = start;
    while (end < text.size()) {
      const size_t next = std::min(text.size(), end + SequenceLength(static_cast<unsigned char>(text[end])));
      // The end > start test lets each word take at least one sequence.
      if (next - start > kChunk && end > start) break;
      end = next;
    }
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(text.substr(start, end - start)) + "?=";
    start = end;
  }
  return out;
}

std::string FormatMailbox(const Mailbox& mailbox) {
  if (mailbox.display.empty()) return mailbox.address;
  // A non-ASCII name is encoded, not quoted; an ASCII name is quoted, with its quotes and
  // backslashes escaped.
  if (!IsPrintableAscii(mailbox.display)) return EncodeHeaderText(mailbox.display) + " <" + mailbox.address + ">";
  std::string quoted;
  for (char c : mailbox.display) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "\"" + quoted + "\" <" + mailbox.address + ">";
}

std::string FormatDate(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[64];
  // %z prints the offset of the local time zone that localtime_r applied.
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
  return text;
}

std::vector<std::string> SplitAttachments(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t at; (at = list.find(';', start)) != std::string_view::npos; start = at + 1) {
    names.emplace_back(list.substr(start, at - start));
  }
  if (start < list.size()) names.emplace_back(list.substr(start));
  return names;
}

std::vector<std::string> HeaderLines(const MailMessage& message, std::time_t when, const std::string& unique) {
  if (HasLineBreak(message.from)) throw MailError("Line breaks are not allowed in mail addresses");
  std::string to;
  for (const Mailbox& box : message.to) to += (to.empty() ? "" : ", ") + FormatMailbox(box);
  const size_t at = message.from.rfind('@');
  std::string domain = at == std::string::npos ? "localhost" : message.from.substr(at + 1);
  domain.erase(std::remove_if(domain.begin(), domain.end(), [](char c) { return c == '>' || c == ' '; }), domain.end());
  std::vector<std::string> lines = {
      "Date: " + FormatDate(when),
      "Message-ID: <" + unique + "@" + (domain.empty() ? "localhost" : domain) + ">",
      "From: " + message.from,
  };
  // The order is Date, Message-ID, From, To when there are recipients, Subject, MIME-Version;
  // callers rely on From being third.
  if (!to.empty()) lines.push_back("To: " + to);
  lines.push_back("Subject: " + EncodeHeaderText(message.subject));
  lines.push_back("MIME-Version: 1.0");
  return lines;
}

std::vector<std::string> XdgEmailArguments(const std::string& recipient, const std::string& subject,
                                           const std::string& body, const std::vector<std::string>& attachments) {
  // xdg-email builds a mailto: address from the recipient: "?" or "&" would add fields of their
  // own, and a leading "-" would read as an option.
  if (HasLineBreak(recipient) || recipient.find_first_of("?&") != std::string::npos ||
      (!recipient.empty() && recipient.front() == '-')) {
    throw MailError("Not a mail address: '" + recipient + "'");
  }
  std::vector<std::string> args = {"xdg-email", "--utf8", "--subject", subject, "--body", body};
  for (const std::string& file : attachments) {
    args.push_back("--attach");
    args.push_back(file);
  }
  // The recipient goes last, after all the options.
  if (!recipient.empty()) args.push_back(recipient);
  return args;
}

}  // namespace lf::net::mail
