/*
 * Registers the "ftp_..." commands over ten numbered slots of shared sessions and one protocol
 * logger. Each handler resolves its connection number through Slot or Connection and rejects names
 * containing line breaks with OneLine. It then starts an operation on the session, and Settle,
 * Refreshed or the multi-item loop call Wait, which turns the event loop until the session is
 * settled or closed. Handlers keep their own shared_ptr copy, so a session replaced by ftp_connect
 * or dropped by ftp_close while a wait is running stays alive until that handler returns.
 */
#include "net/ftp_sessions/ftp_sessions_family.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "net/ftp_sessions/ftp_errors.h"
#include "net/ftp_sessions/item_lists.h"
#include "platform/paths.h"

namespace lf::net::ftp_sessions {

namespace {

using bridge::CommandContext;

// Only blanks are stripped, not tabs: "  host  " gives "host", and an all-blank text gives an
// empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Names and raw commands go into command lines: a line break would add a command of its own.
const std::string& OneLine(const std::string& text) {
  // The three-character search set includes the NUL byte; a plain C string literal would end at
  // the NUL and miss it. The text is rejected, not cleaned, so nothing is sent.
  if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    throw std::runtime_error("Line breaks are not allowed in an FTP command or name.");
  }
  return text;
}

// The first bad item throws before any operation starts, so a list with one bad item runs no item
// at all.
void CheckItems(const std::vector<std::string>& items) {
  for (const std::string& item : items) OneLine(item);
}

// Keywords must match exactly, including case; an unknown keyword gives nullopt.
std::optional<net::ftp::ProxyType> ProxyFromKeyword(const std::string& keyword) {
  static const std::pair<const char*, net::ftp::ProxyType> kTypes[] = {
      {"None", ftp::ProxyType::kNone}, {"Host", ftp::ProxyType::kHost}, {"HostUser", ftp::ProxyType::kHostUser},
      {"Open", ftp::ProxyType::kOpen}, {"Site", ftp::ProxyType::kSite}, {"UserSite", ftp::ProxyType::kUserSite},
  };
  for (const auto& [word, type] : kTypes) {
    if (keyword == word) return type;
  }
  return std::nullopt;
}

// The logger's stamp, such as "2024-01-31 09:05:07", in local time.
std::string Stamp() { return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString(); }

}  // namespace

FtpSessionsFamily::FtpSessionsFamily() : logger_(Stamp) {}

// The logger detaches first, clearing its sink on the attached session; then the family drops its
// own references to the sessions.
FtpSessionsFamily::~FtpSessionsFamily() {
  logger_.Attach(nullptr);
  for (SessionPtr& slot : slots_) slot.reset();
}

// Numbers 1 to 10 map to indices 0 to 9 (10 gives slots_[9]); 0 or 11 throws. A reference is
// returned so that callers can replace or reset the slot itself.
std::shared_ptr<FtpSession>& FtpSessionsFamily::Slot(int number) {
  if (number < 1 || number > kConnections) {
    throw std::runtime_error("FTP connection number " + std::to_string(number) + " is not between 1 and 10.");
  }
  return slots_[static_cast<size_t>(number - 1)];
}

// Returns a copy of the pointer, so the session outlives a later reset of its slot during this
// command.
FtpSessionsFamily::SessionPtr FtpSessionsFamily::Connection(CommandContext& ctx, int arg) {
  const int number = ctx.StrictInt(arg);
  SessionPtr session = Slot(number);
  if (!session) throw std::runtime_error("FTP connection " + std::to_string(number) + " is not open.");
  return session;
}

// Returns at once if the session is already settled or closed. WaitForMoreEvents blocks until some
// event arrives; the 100 ms timer guarantees one, so the condition is checked again at least that
// often. User input is held back during the wait, but other events, including further commands,
// are served.
void FtpSessionsFamily::Wait(CommandContext& ctx, const SessionPtr& session) {
  ctx.ForgetReadAhead();  // the movie's variables may change while the loop turns
  QEventLoop loop;
  QTimer tick;  // the worker wakes the loop when it finishes; this only guards against a missed wake
  tick.start(100);
  while (!session->Settled() && !session->Closed()) {
    loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
  }
}

// `started` false means nothing was started, so there is nothing to wait for. An asynchronous
// connection returns at once and the movie polls ftp_isbusy instead.
void FtpSessionsFamily::Settle(CommandContext& ctx, const SessionPtr& session, bool started) {
  if (started && !session->Asynchronous()) Wait(ctx, session);
}

// Calls Refresh twice and waits after each call that reports a start. A round that starts nothing
// is skipped without waiting. The result is a copy of the state taken after both rounds.
SessionState FtpSessionsFamily::Refreshed(CommandContext& ctx, const SessionPtr& session) {
  for (int i = 0; i < 2; ++i) {
    if (session->Refresh()) Wait(ctx, session);
  }
  return session->State();
}

void FtpSessionsFamily::RegisterCommands(bridge::CommandTable& table) {
  RegisterSetup(table);
  RegisterStatus(table);
  RegisterListings(table);
  RegisterOperations(table);
  RegisterMultiItem(table);
}

void FtpSessionsFamily::RegisterSetup(bridge::CommandTable& table) {
  const auto family = bridge::kFtpConnectionsFamily;
  // The slot is resolved before anything changes, so a bad number leaves the old connection
  // untouched. Nothing is sent here: only the server name is stored on a fresh session with
  // default settings.
  table.Register(family, "ftp_connect", [this](CommandContext& ctx) {
    SessionPtr& slot = Slot(ctx.StrictInt(1));
    const std::string server = Trimmed(ctx.Value(2));
    if (slot) slot->Close();  // the old connection goes; a wait on it ends
    slot = std::make_shared<FtpSession>();
    slot->Settings().server = server;
  });
  table.Register(family, "ftp_login", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    session->Settings().user = ctx.Value(2);
    session->Settings().password = ctx.Value(3);
    session->Login();
  });
  // An empty slot is ignored here, unlike the commands that go through Connection and throw.
  table.Register(family, "ftp_close", [this](CommandContext& ctx) {
    SessionPtr& slot = Slot(ctx.StrictInt(1));
    if (!slot) return;
    slot->Close();
    slot.reset();
  });
  table.Register(family, "ftp_abort", [this](CommandContext& ctx) { Connection(ctx)->Abort(); });
  struct Switch {
    const char* word;
    void (*apply)(FtpSession&, bool);
  };
  // Captureless lambdas convert to plain function pointers. ftp_noop switches the keep-alive
  // between 30 and 0.
  static const Switch kSwitches[] = {
      {"ftp_async",
       [](FtpSession& s, bool on) {
         // A busy session keeps its mode, so the running operation is not switched between waiting
         // and not waiting.
         if (!s.Busy()) s.SetAsynchronous(on);
       }},
      {"ftp_passive", [](FtpSession& s, bool on) { s.Settings().passive = on; }},
      {"ftp_noop", [](FtpSession& s, bool on) { s.SetKeepAlive(on ? 30 : 0); }},
  };
  for (const Switch& command : kSwitches) {
    table.Register(family, command.word, [this, command](CommandContext& ctx) {
      SessionPtr session = Connection(ctx);
      const std::string word = ctx.Value(2);
      // Only the exact words "true" and "false" act; any other value, including "TRUE", is
      // silently ignored.
      if (word == "true" || word == "false") command.apply(*session, word == "true");
    });
  }
  table.Register(family, "ftp_transfermode", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    const std::string mode = ctx.Value(2);
    // Likewise, only "binary" or "ascii" change the mode.
    if (mode == "binary" || mode == "ascii") session->Settings().binary = mode == "binary";
  });
  table.Register(family, "ftp_timeout", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    session->Settings().timeoutSeconds = ctx.StrictInt(2);
  });
  table.Register(family, "ftp_port", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    session->Settings().port = ctx.StrictInt(2);
  });
  table.Register(family, "ftp_initialdir", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    session->Settings().initialDir = OneLine(ctx.Value(2));
  });
  table.Register(family, "ftp_account", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    session->Settings().account = OneLine(ctx.Value(2));
  });
  table.Register(family, "ftp_setproxy", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    SessionSettings& settings = session->Settings();
    // An unknown keyword keeps the previous proxy type, but the server, port, user and password
    // below are still overwritten.
    if (std::optional<net::ftp::ProxyType> type = ProxyFromKeyword(ctx.Value(2))) settings.proxyType = *type;
    settings.proxyServer = ctx.Value(3);
    settings.proxyPort = ctx.StrictInt(4);
    settings.proxyUser = OneLine(ctx.Value(5));
    settings.proxyPassword = OneLine(ctx.Value(6));
  });
  table.Register(family, "ftp_setservertype", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    if (std::optional<int> type = ServerTypeFromKeyword(ctx.Value(2))) session->Settings().serverType = *type;
  });
  table.Register(family, "ftp_setlogger", [this](CommandContext& ctx) {
    // This is the only command that reads its number leniently. The empty-slot check repeats
    // Connection's own.
    const int number = ctx.LenientInt(1);
    SessionPtr session = Slot(number);
    if (!session) throw std::runtime_error("FTP connection " + std::to_string(number) + " is not open.");
    logger_.Attach(session);
  });
  // The text holds every line logged since the family was created, across all sessions that were
  // ever attached.
  table.Register(family, "ftp_getloggerdata", [this](CommandContext& ctx) { ctx.SetResult(1, logger_.Text()); });
}

void FtpSessionsFamily::RegisterStatus(bridge::CommandTable& table) {
  const auto family = bridge::kFtpConnectionsFamily;
  struct Status {
    const char* word;
    std::string (*read)(const FtpSession&, const SessionState&);
  };
  // Each reader gets the session and a snapshot of its state. Booleans are reported as
  // "true"/"false", and ftp_resumeposition reports 0 whenever the session is not busy.
  static const Status kStatus[] = {
      {"ftp_isconnected",
       [](const FtpSession&, const SessionState& s) { return std::string(s.connected ? "true" : "false"); }},
      {"ftp_isbusy", [](const FtpSession& f, const SessionState&) { return std::string(f.Busy() ? "true" : "false"); }},
      {"ftp_success",
       [](const FtpSession&, const SessionState& s) { return std::string(s.success ? "true" : "false"); }},
      {"ftp_supportsresume",
       [](const FtpSession&, const SessionState& s) { return std::string(s.supportsResume ? "true" : "false"); }},
      {"ftp_lastreply", [](const FtpSession&, const SessionState& s) { return s.lastReply; }},
      {"ftp_bytestransfered", [](const FtpSession&, const SessionState& s) { return std::to_string(s.bytes); }},
      {"ftp_transfertime", [](const FtpSession&, const SessionState& s) { return std::to_string(s.timeMs); }},
      {"ftp_resumeposition",
       [](const FtpSession& f, const SessionState& s) { return std::to_string(f.Busy() ? s.resumePosition : 0); }},
      {"ftp_getdir", [](const FtpSession&, const SessionState& s) { return s.currentDir; }},
  };
  for (const Status& status : kStatus) {
    table.Register(family, status.word, [this, status](CommandContext& ctx) {
      SessionPtr session = Connection(ctx);
      // Status commands take the connection in argument 1 and return in argument 2.
      ctx.SetResult(2, status.read(*session, session->State()));
    });
  }
  table.Register(family, "ftp_error", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    // A code outside the name table leaves the result unset.
    if (std::optional<std::string> name = ErrorName(session->State().error)) ctx.SetResult(2, *name);
  });
}

void FtpSessionsFamily::RegisterListings(bridge::CommandTable& table) {
  const auto family = bridge::kFtpConnectionsFamily;
  // The refreshed state is discarded; the command only updates the session's listings.
  table.Register(family, "ftp_refresh", [this](CommandContext& ctx) { Refreshed(ctx, Connection(ctx)); });
  struct List {
    const char* word;
    bool folders;
    std::string (*format)(const std::vector<ListingEntry>&);
  };
  // Both formats use InListOrder's rotated order, and both give "." for an empty listing.
  static const List kLists[] = {
      {"ftp_getfilelist", false, NameList},
      {"ftp_getfilelist_det", false, DetailList},
      {"ftp_getdirlist", true, NameList},
      {"ftp_getdirlist_det", true, DetailList},
  };
  for (const List& list : kLists) {
    table.Register(family, list.word, [this, list](CommandContext& ctx) {
      SessionPtr session = Connection(ctx);
      // Every listing command refreshes first, waiting for each refresh, so it may block even on
      // an asynchronous connection.
      const SessionState state = Refreshed(ctx, session);
      ctx.SetResult(2, list.format(list.folders ? state.folders : state.files));
    });
  }
  struct Lookup {
    const char* word;
    bool folders;
    std::string ListingEntry::*field;
  };
  static const Lookup kLookups[] = {
      {"ftp_getfilesize", false, &ListingEntry::size},          {"ftp_getfiledatetime", false, &ListingEntry::date},
      {"ftp_getfileattribs", false, &ListingEntry::attributes}, {"ftp_getdirdatetime", true, &ListingEntry::date},
      {"ftp_getdirattribs", true, &ListingEntry::attributes},
  };
  // The field is chosen by a pointer to member. Names are compared exactly, and the loop does not
  // stop at the first match, so with duplicate names the last match wins; no match leaves argument
  // 3 unset.
  for (const Lookup& lookup : kLookups) {
    table.Register(family, lookup.word, [this, lookup](CommandContext& ctx) {
      SessionPtr session = Connection(ctx);
      const std::string wanted = ctx.Value(2);
      const SessionState state = Refreshed(ctx, session);
      for (const ListingEntry& entry : lookup.folders ? state.folders : state.files) {
        if (entry.name == wanted) ctx.SetResult(3, entry.*lookup.field);
      }
    });
  }
  // The flag is copied with an init-capture because structured bindings cannot be captured
  // directly. Unlike the lookups above, names are compared case-insensitively, and a result is
  // always set.
  for (const auto& [word, folders] : {std::pair{"ftp_fileexists", false}, std::pair{"ftp_direxists", true}}) {
    table.Register(family, word, [this, folders = folders](CommandContext& ctx) {
      SessionPtr session = Connection(ctx);
      const QString wanted = QString::fromStdString(ctx.Value(2));
      const SessionState state = Refreshed(ctx, session);
      bool found = false;
      for (const ListingEntry& entry : folders ? state.folders : state.files) {
        found = found || QString::fromStdString(entry.name).compare(wanted, Qt::CaseInsensitive) == 0;
      }
      ctx.SetBoolResult(3, found);
    });
  }
}

void FtpSessionsFamily::RegisterOperations(bridge::CommandTable& table) {
  const auto family = bridge::kFtpConnectionsFamily;
  struct NameOperation {
    const char* word;
    bool (FtpSession::*start)(const std::string&);
  };
  static const NameOperation kNameOperations[] = {
      {"ftp_chdir", &FtpSession::ChangeDir},
      {"ftp_makedir", &FtpSession::MakeDir},
      {"ftp_deletedir", &FtpSession::RemoveDir},
      {"ftp_deletefile", &FtpSession::Delete},
  };
  for (const NameOperation& operation : kNameOperations) {
    table.Register(family, operation.word, [this, operation](CommandContext& ctx) {
      SessionPtr session = Connection(ctx);
      const std::string name = OneLine(ctx.Value(2));
      // The member pointer starts the operation and returns whether it started, which decides
      // whether Settle waits.
      Settle(ctx, session, ((*session).*operation.start)(name));
    });
  }
  table.Register(family, "ftp_renamefile", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    const std::string from = OneLine(ctx.Value(2));
    const std::string to = OneLine(ctx.Value(3));
    // An empty source name or a rename onto itself sends nothing.
    if (from.empty() || from == to) return;
    Settle(ctx, session, session->Rename(from, to));
  });
  table.Register(family, "ftp_movefile", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    const std::string file = OneLine(ctx.Value(2));
    // For example, file "docs\a.txt" and folder " /in " give "/in/a.txt". The target is checked
    // again because the folder argument may carry a line break.
    const std::string target = OneLine(MoveTarget(file, ctx.Value(3)));
    Settle(ctx, session, session->Rename(file, target));
  });
  table.Register(family, "ftp_getfile", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    const std::string remote = OneLine(ctx.Value(2));
    const std::string local = ctx.Value(3);
    // An empty local path is passed through unconverted; any other path is converted to the
    // platform's native form.
    Settle(ctx, session, session->Get(remote, local.empty() ? local : platform::NativePath(local)));
  });
  table.Register(family, "ftp_sendfile", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    const std::string local = ctx.Value(2);
    const std::string remote = OneLine(ctx.Value(3));
    Settle(ctx, session, session->Put(local.empty() ? local : platform::NativePath(local), remote));
  });
  table.Register(family, "ftp_transferfile", [this](CommandContext& ctx) {
    SessionPtr source = Connection(ctx);
    const std::string from = OneLine(ctx.Value(2));
    const std::string to = OneLine(ctx.Value(3));
    SessionPtr destination = Connection(ctx, 4);
    // The return value is not used, so this handler never waits, unlike ftp_mtransferfile.
    source->TransferTo(destination, from, to);
  });
  table.Register(family, "ftp_sendcommand", [this](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    session->Raw(OneLine(ctx.Value(2)));
  });
}

void FtpSessionsFamily::RegisterMultiItem(bridge::CommandTable& table) {
  const auto family = bridge::kFtpConnectionsFamily;
  // Runs `start` for each item, waiting for each; an abort ends the remaining items.
  auto each = [](CommandContext& ctx, const SessionPtr& session, size_t count,
                 const std::function<bool(size_t)>& start) {
    // The abort count is taken once before the loop. An ftp_abort served during any Wait changes
    // the count and ends the remaining items, as does closing the session. An item that fails to
    // start is skipped without waiting. Every started item is waited for, even on an asynchronous
    // connection.
    const int aborts = session->Aborts();
    for (size_t i = 0; i < count && session->Aborts() == aborts && !session->Closed(); ++i) {
      if (start(i)) Wait(ctx, session);
    }
  };
  struct OneList {
    const char* word;
    bool (FtpSession::*start)(const std::string&);
  };
  static const OneList kOneList[] = {
      {"ftp_mcreatedir", &FtpSession::MakeDir},
      {"ftp_mdeletedir", &FtpSession::RemoveDir},
      {"ftp_mdeletefile", &FtpSession::Delete},
  };
  for (const OneList& command : kOneList) {
    table.Register(family, command.word, [this, command, each](CommandContext& ctx) {
      SessionPtr session = Connection(ctx);
      // Items come from one comma-separated list, and all of them are checked before the first one
      // starts.
      const std::vector<std::string> items = SplitItems(ctx.Value(2));
      CheckItems(items);
      each(ctx, session, items.size(), [&](size_t i) { return ((*session).*command.start)(items[i]); });
    });
  }
  table.Register(family, "ftp_mmovefile", [this, each](CommandContext& ctx) {
    SessionPtr session = Connection(ctx);
    const std::vector<std::string> items = SplitItems(ctx.Value(2));
    const std::string folder = OneLine(ctx.Value(3));
    CheckItems(items);
    // Each item gets its own target, so "x\a.txt,b.txt" with folder "/in" renames them to
    // "/in/a.txt" and "/in/b.txt".
    each(ctx, session, items.size(), [&](size_t i) { return session->Rename(items[i], MoveTarget(items[i], folder)); });
  });
  using PairStart = std::function<bool(FtpSession&, const std::string&, const std::string&)>;
  struct TwoLists {
    const char* word;
    PairStart start;
    bool localFirst, localSecond;
  };
  // localFirst marks the first list as local paths (ftp_msendfile), localSecond the second
  // (ftp_mgetfile). Rename has neither, so both of its lists are remote names.
  const TwoLists kTwoLists[] = {
      {"ftp_mrenamefile", [](FtpSession& s, const std::string& a, const std::string& b) { return s.Rename(a, b); },
       false, false},
      {"ftp_mgetfile", [](FtpSession& s, const std::string& a, const std::string& b) { return s.Get(a, b); }, false,
       true},
      {"ftp_msendfile", [](FtpSession& s, const std::string& a, const std::string& b) { return s.Put(a, b); }, true,
       false},
  };
  for (const TwoLists& command : kTwoLists) {
    table.Register(family, command.word, [this, command, each](CommandContext& ctx) {
      SessionPtr session = Connection(ctx);
      std::vector<std::string> first = SplitItems(ctx.Value(2));
      std::vector<std::string> second = SplitItems(ctx.Value(3));
      // Lists of different lengths do nothing, without an error.
      if (first.size() != second.size()) return;
      // Traced per command, these two calls check only remote lists. ftp_msendfile checks the
      // second list twice, ftp_mgetfile checks the first list twice, and ftp_mrenamefile checks
      // both lists.
      CheckItems(command.localFirst ? second : first);
      CheckItems(command.localSecond ? first : second);
      // For ftp_msendfile this walks the first list and for ftp_mgetfile the second, converting
      // its non-empty paths to native form. For ftp_mrenamefile the condition is false, so nothing
      // is converted.
      for (std::string& item : command.localFirst ? first : second) {
        if ((command.localFirst || command.localSecond) && !item.empty()) item = platform::NativePath(item);
      }
      // Items pair by position: first[i] goes with second[i].
      each(ctx, session, first.size(), [&](size_t i) { return command.start(*session, first[i], second[i]); });
    });
  }
  table.Register(family, "ftp_mtransferfile", [this](CommandContext& ctx) {
    SessionPtr source = Connection(ctx);
    const std::vector<std::string> from = SplitItems(ctx.Value(2));
    const std::vector<std::string> to = SplitItems(ctx.Value(3));
    SessionPtr destination = Connection(ctx, 4);
    if (from.size() != to.size()) return;
    CheckItems(from);
    CheckItems(to);
    // Like `each`, but the abort count and closing are taken from the source connection, and only
    // the source is waited for.
    const int aborts = source->Aborts();
    for (size_t i = 0; i < from.size() && source->Aborts() == aborts && !source->Closed(); ++i) {
      if (source->TransferTo(destination, from[i], to[i])) Wait(ctx, source);
    }
  });
}

}  // namespace lf::net::ftp_sessions
