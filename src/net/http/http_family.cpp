/*
 * Registers the HTTP commands and routes each one to one of four back ends: the simple download,
 * the statistics downloads, the blocking GET and the numbered slots. Both the simple download and
 * the blocking GET hold a reference to this object's progressName_. Each command that names a
 * progress variable therefore redirects the progress of whichever of them is running. Commands
 * read their arguments from the context and convert file arguments to native paths before passing
 * them on.
 */
#include "net/http/http_family.h"

#include <QEventLoop>
#include <QTimer>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/paths.h"

namespace lf::net::http {

namespace {

using bridge::CommandContext;

// Lets timers and the network run for `ms` without taking user input.
void WaitWithoutInput(int ms) {
  // ExcludeUserInputEvents keeps clicks and keys from being processed while timers and sockets are
  // serviced.
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

// progressName_ is passed by reference, so the later assignments in HttpGet, HttpGetAdvanced2 and
// ProxyGet take effect without rebuilding anything.
HttpFamily::HttpFamily(services::Services& services, services::PlayerControl& player, TransferDriver& driver)
    : services_(services),
      simple_(driver, services.loop, player, progressName_),
      statistics_(driver, services.loop, player),
      blocking_(driver, services.loop, player, progressName_),
      slots_(driver, services.loop) {}

HttpFamily::~HttpFamily() = default;

void HttpFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kHttpFamily;
  table.Register(family, "httpget", [this](CommandContext& ctx) { HttpGet(ctx); });
  table.Register(family, "httpget_adv", [this](CommandContext& ctx) { HttpGetAdvanced(ctx); });
  table.Register(family, "httpget_adv2", [this](CommandContext& ctx) { HttpGetAdvanced2(ctx); });
  table.Register(family, "http2_setproxy", [this](CommandContext& ctx) { SetProxy(ctx); });
  table.Register(family, "http2_proxyget", [this](CommandContext& ctx) { ProxyGet(ctx); });
  table.Register(family, "http_open", [this](CommandContext& ctx) { SlotOpen(ctx); });
  table.Register(family, "http_getfile", [this](CommandContext& ctx) { SlotGet(ctx, false); });
  table.Register(family, "http_getstr", [this](CommandContext& ctx) { SlotGet(ctx, true); });
  // Abort and Close take the slot number from argument 1 and throw for numbers outside 1 to 10.
  table.Register(family, "http_abort", [this](CommandContext& ctx) { slots_.Abort(ctx.StrictInt(1)); });
  table.Register(family, "http_progress", [this](CommandContext& ctx) { SlotProgress(ctx); });
  table.Register(family, "http_close", [this](CommandContext& ctx) { slots_.Close(ctx.StrictInt(1)); });
  table.Register(family, "geturl", [this](CommandContext& ctx) { opener_(ctx.Value(1)); });
}

void HttpFamily::HttpGet(CommandContext& ctx) {
  const std::string url = ctx.Value(1);
  const std::string file = ctx.Value(2);
  progressName_ = ctx.Name(3);  // takes over a running download's progress too
  simple_.Start(url, platform::NativePath(file));
}

void HttpFamily::HttpGetAdvanced(CommandContext& ctx) {
  const std::string url = ctx.Value(1);
  const std::string user = ctx.Value(2);
  const std::string password = ctx.Value(3);
  const std::string file = ctx.Value(4);
  StatisticsNames names;
  names.bytes = ctx.Name(5);
  names.remaining = ctx.Name(6);
  names.rate = ctx.Name(7);
  names.total = ctx.Name(8);
  statistics_.SetNames(std::move(names));
  // Errors from starting, such as a failed lookup of the existing file or a driver failure, are
  // swallowed.
  try {
    statistics_.Start(url, user, password, platform::NativePath(file));
  } catch (const std::exception&) {
    // a background download reports nothing but its four variables
  }
}

void HttpFamily::HttpGetAdvanced2(CommandContext& ctx) {
  const std::string url = ctx.Value(1);
  std::string user = ctx.Value(2);
  std::string password = ctx.Value(3);
  // The credentials stay on the blocking GET, so a later "http2_proxyget" sends them too.
  blocking_.SetCredentials(std::move(user), std::move(password));
  const std::string file = ctx.Value(4);
  // The same variable name is shared with "httpget", so a running simple download also reports
  // here from now on.
  progressName_ = ctx.Name(5);
  ctx.ForgetReadAhead();  // the wait lets other events run
  // Errors are not caught here, so a failed Get throws out of the command handler.
  blocking_.Get(url, platform::NativePath(file));
}

void HttpFamily::SetProxy(CommandContext& ctx) {
  ProxySettings& proxy = blocking_.Proxy();
  const std::string basic = ctx.Value(1);
  // Any value other than "1" or "0" keeps the previous basic-auth setting.
  if (basic == "1") proxy.basicAuth = true;
  if (basic == "0") proxy.basicAuth = false;
  proxy.server = ctx.Value(2);
  proxy.port = ctx.StrictInt(3);
  proxy.user = ctx.Value(4);
  proxy.password = ctx.Value(5);
}

void HttpFamily::ProxyGet(CommandContext& ctx) {
  const std::string host = ctx.Value(1);
  const std::string url = ctx.Value(2);
  const std::string file = ctx.Value(3);
  progressName_ = ctx.Name(4);
  ctx.ForgetReadAhead();
  blocking_.Get(JoinHostAndUrl(host, url), platform::NativePath(file));
}

void HttpFamily::SlotOpen(CommandContext& ctx) {
  const int slot = ctx.StrictInt(1);
  // The user agent is the window caption followed by " HTTPget".
  slots_.Open(slot, ctx.Window().Caption() + " HTTPget");
  // Open either throws or leaves the slot open, so this reports true whenever it is reached.
  ctx.SetBoolResult(2, slots_.IsOpen(slot));
}

void HttpFamily::SlotGet(CommandContext& ctx, bool toMemory) {
  const int slot = ctx.StrictInt(1);
  SlotRequest request;
  request.url = ctx.Value(2);
  request.user = ctx.Value(3);
  request.password = ctx.Value(4);
  // The path is read even for "http_getstr", where DownloadSlots ignores it.
  request.path = ctx.NativePath(5);
  request.toMemory = toMemory;
  slots_.Get(slot, request);
}

void HttpFamily::SlotProgress(CommandContext& ctx) {
  const int slot = ctx.StrictInt(1);
  // The slot number is checked before the wait, so a bad number throws at once.
  DownloadSlots::CheckSlot(slot);
  ctx.ForgetReadAhead();
  // Every poll gives the transfers 100 ms to progress before the text is read.
  WaitWithoutInput(100);
  ctx.SetResult(2, slots_.ProgressText(slot));
}

}  // namespace lf::net::http
