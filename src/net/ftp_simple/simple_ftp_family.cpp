/*
 * Implements the simple FTP command family on top of one shared FtpClient and one FtpGrabber.
 * Every command except "ftpget" reads the same four session arguments and runs through OneShot.
 * OneShot connects, logs in, optionally changes folder, runs a single client call and quits. If
 * any of those steps throws, the connection is aborted and the command's own message is shown.
 * "ftpget" goes to the grabber instead. The passive setting lives on the shared client, so it
 * carries over to every later one-shot command.
 */
#include "net/ftp_simple/simple_ftp_family.h"

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/paths.h"

namespace lf::net::ftp_simple {

namespace {

using bridge::CommandContext;

// Joins with commas and no trailing separator, so {"a","b"} gives "a,b" and an empty list gives
// "".
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "," : "") + lines[i];
  return text;
}

}  // namespace

SimpleFtpFamily::SimpleFtpFamily(services::Services& services, services::PlayerControl& player,
                                 net::TransferDriver& driver)
    : grabber_(driver, services.loop, player) {}

// Arguments 1 to 4 are always host, user, password and folder, and each command reads its own
// arguments from position 5 on.
SimpleFtpFamily::Session SimpleFtpFamily::ReadSession(CommandContext& ctx) {
  Session session;
  session.host = ctx.Value(1);
  session.user = ctx.Value(2);
  session.password = ctx.Value(3);
  session.folder = ctx.Value(4);
  return session;
}

bool SimpleFtpFamily::OneShot(CommandContext& ctx, const Session& session, const std::string& failure,
                              const std::function<void(net::ftp::FtpClient&)>& operation) {
  ctx.ForgetReadAhead();  // the waits let other events run
  try {
    client_.Connect(net::ftp::ParseEndpoint(session.host), session.user, session.password);
    // An empty folder keeps the server's login directory.
    if (!session.folder.empty()) client_.ChangeDir(session.folder);
    operation(client_);
    // QUIT sits inside the try, so a failure while quitting also shows the box and returns false.
    client_.Quit();
    return true;
  } catch (const std::exception&) {
    // Abort runs before the message box, so the connection is already down while the box is open.
    client_.Abort();
    ctx.Dialogs().ShowMessage(failure);
    return false;
  }
}

void SimpleFtpFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kSimpleFtpFamily;
  table.Register(family, "ftpget", [this](CommandContext& ctx) { FtpGet(ctx); });
  // The grabber's transfer requests set no such mode, so only the one-shot commands follow this
  // setting.
  table.Register(family, "ftpsetpassive", [this](CommandContext&) { client_.SetPassive(true); });
  table.Register(family, "ftpunsetpassive", [this](CommandContext&) { client_.SetPassive(false); });
  table.Register(family, "sendftpfile", [this](CommandContext& ctx) {
    const Session session = ReadSession(ctx);
    const std::string local = ctx.NativePath(5);
    const std::string remote = ctx.Value(6);
    OneShot(ctx, session, "Sendfile failed, or folder Exists.", [&](ftp::FtpClient& c) { c.Store(local, remote); });
  });
  // Each entry pairs a command word and its failure text with a client member taking one name.
  // "makeftpfolder" and "ftpmakedir" both call MakeDir but show different texts.
  struct NameCommand {
    const char* word;
    const char* failure;
    void (ftp::FtpClient::*operation)(const std::string&);
  };
  static const NameCommand kNameCommands[] = {
      {"makeftpfolder", "Makefolder failed, or folder Exists.", &ftp::FtpClient::MakeDir},
      {"ftpmakedir", "Makedir failed.", &ftp::FtpClient::MakeDir},
      {"ftpdeletefile", "Delete File failed.", &ftp::FtpClient::Delete},
      {"ftpremovedir", "Removedir failed.", &ftp::FtpClient::RemoveDir},
  };
  for (const NameCommand& command : kNameCommands) {
    // The entry is captured by value, so each registered handler keeps its own word, message and
    // member pointer.
    table.Register(family, command.word, [this, command](CommandContext& ctx) {
      const Session session = ReadSession(ctx);
      const std::string name = ctx.Value(5);
      OneShot(ctx, session, command.failure, [&](ftp::FtpClient& c) { (c.*command.operation)(name); });
    });
  }
  table.Register(family, "ftprenamefile", [this](CommandContext& ctx) {
    const Session session = ReadSession(ctx);
    const std::string from = ctx.Value(5);
    const std::string to = ctx.Value(6);
    OneShot(ctx, session, "Rename failed.", [&](ftp::FtpClient& c) { c.Rename(from, to); });
  });
  table.Register(family, "ftpfilesize", [this](CommandContext& ctx) { FileSize(ctx); });
  table.Register(family, "ftpgetfilelist", [this](CommandContext& ctx) { FileList(ctx); });
}

void SimpleFtpFamily::FtpGet(CommandContext& ctx) {
  const std::string address = ctx.Value(1);
  const std::string local = ctx.Value(2);
  const std::string user = ctx.Value(3);
  const std::string password = ctx.Value(4);
  // The status name is replaced even when the grabber is busy and then ignores Start, so a running
  // download's status moves to the new variable.
  grabber_.SetStatusName(ctx.Name(5));
  grabber_.Start(address, platform::NativePath(local), user, password);
}

// A reply other than 213 gives "-1"; a failed step gives "0" after the box.
void SimpleFtpFamily::FileSize(CommandContext& ctx) {
  const Session session = ReadSession(ctx);
  const std::string name = ctx.Value(5);
  // "0" stays in place when any step fails, because the operation never assigns size.
  std::string size = "0";
  OneShot(ctx, session, "Get Size failed.", [&](ftp::FtpClient& c) {
    const std::optional<long long> bytes = c.Size(name);
    size = bytes ? std::to_string(*bytes) : "-1";
  });
  ctx.SetResult(6, size);
}

void SimpleFtpFamily::FileList(CommandContext& ctx) {
  const Session session = ReadSession(ctx);
  const std::string mask = ctx.Value(5);
  const std::string form = ctx.Value(6);
  std::vector<std::string> lines;
  OneShot(ctx, session, "Get Filelist failed.", [&](ftp::FtpClient& c) {
    // A form other than "true" or "false" still connects and logs in but lists nothing, which
    // leaves the result empty.
    if (form == "true" || form == "false") lines = c.List(mask, form == "true");
  });
  // The list is written to result 7 even after a failure, which then gives an empty string.
  ctx.SetResult(7, Join(lines));
}

}  // namespace lf::net::ftp_simple
