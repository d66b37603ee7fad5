/*
 * Binds the movie's datagram and TFTP commands to the listener, file server and file client that
 * UdpFamily owns. The settings commands write into the client's ClientSettings, which later
 * transfers read. sendfile and getfile read all their arguments and then wait in the client until
 * the transfer ends. tftp_getfilesize and tftp_getprogress report the counts the client keeps.
 */
#include "net/udp/udp_family.h"

#include <filesystem>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"

namespace lf::net::udp {

int TftpPort(const bridge::CommandContext& ctx, int arg) {
  const std::string value = ctx.Value(arg);
  // An empty argument gives the standard TFTP port: "" gives 69, and "6969" gives 6969.
  return value.empty() ? 69 : ctx.Lenient(value);
}

void UdpFamily::RegisterCommands(bridge::CommandTable& table) {
  using bridge::CommandContext;
  const auto family = bridge::kDatagramsFamily;
  table.Register(family, "socketsend", [](CommandContext& ctx) {
    const std::string host = ctx.Value(1);
    // Unlike the TFTP commands, the port is converted strictly here.
    const int port = ctx.StrictInt(2);
    SendDatagram(host, port, ctx.Value(3));
  });
  table.Register(family, "socketlistenon", [this](CommandContext& ctx) {
    listener_.Stop();  // the old port is closed even when the new number is refused
    listener_.Listen(ctx.StrictInt(1));
  });
  table.Register(family, "socketlistenoff", [this](CommandContext&) { listener_.Stop(); });
  table.Register(family, "startfileserver",
                 [this](CommandContext& ctx) { server_.Start(TftpPort(ctx, 1), std::filesystem::current_path()); });
  table.Register(family, "stopfileserver", [this](CommandContext&) { server_.Stop(); });
  table.Register(family, "sendfile", [this](CommandContext& ctx) { SendFile(ctx); });
  table.Register(family, "getfile", [this](CommandContext& ctx) { GetFile(ctx); });
  table.Register(family, "tftp_getfilesize",
                 [this](CommandContext& ctx) { ctx.SetResult(1, std::to_string(client_.Counts().size)); });
  table.Register(family, "tftp_getprogress",
                 [this](CommandContext& ctx) { ctx.SetResult(1, std::to_string(client_.Counts().progress)); });
  table.Register(family, "tftp_buffer", [this](CommandContext& ctx) {
    const int bytes = ctx.LenientInt(1);
    client_.Settings().receiveBuffer = bytes;
    // One value sets both sides. The server applies it to the sockets it binds after this.
    server_.SetReceiveBuffer(bytes);
  });
  table.Register(family, "tftp_timeout",
                 [this](CommandContext& ctx) { client_.Settings().timeoutMs = ctx.LenientInt(1); });
  table.Register(family, "tftp_blocksize",
                 [this](CommandContext& ctx) { client_.Settings().blockSize = ctx.LenientInt(1); });
  table.Register(family, "tftp_transfermode", [this](CommandContext& ctx) {
    const std::string mode = ctx.Value(1);
    // Only these exact spellings change the mode. Any other value, lower-case ones included,
    // leaves it as it was.
    if (mode == "Octet") client_.Settings().netascii = false;
    if (mode == "Ascii") client_.Settings().netascii = true;
  });
  table.Register(family, "tftp_abort", [this](CommandContext&) {
    client_.Abort();
    // Also stops the server, which ends every server transfer as well as the client's.
    server_.Stop();
  });
}

void UdpFamily::SendFile(bridge::CommandContext& ctx) {
  const std::string host = ctx.Value(1);
  const int port = TftpPort(ctx, 2);
  const std::string local = ctx.NativePath(3);
  const std::string remote = ctx.Value(4);
  ctx.ForgetReadAhead();  // the transfer lets events run
  client_.Put(host, port, local, remote);
}

void UdpFamily::GetFile(bridge::CommandContext& ctx) {
  const std::string host = ctx.Value(1);
  const int port = TftpPort(ctx, 2);
  const std::string remote = ctx.Value(3);
  const std::string local = ctx.NativePath(4);
  ctx.ForgetReadAhead();
  client_.Get(host, port, remote, local);
}

}  // namespace lf::net::udp
