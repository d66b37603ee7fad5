#pragma once
// The index of every command word, grouped by family, and the status table built from it.
#include <string>
#include <string_view>
#include <vector>

namespace lf::bridge {

class CommandTable;

struct CommandFamily {
  std::string_view name;
  std::vector<std::string_view> words;  // as written in the index (a few carry capitals)
};

const std::vector<CommandFamily>& CommandIndex();

// True when `word` (any case) is in the index.
bool IsIndexedWord(std::string_view word);
// True when the index lists `word` (any case) under the family named `family`.
bool IsIndexedWordOf(std::string_view family, std::string_view word);

// Family names, as the index spells them.
inline constexpr std::string_view kWindowLifecycleFamily = "Window lifecycle";
inline constexpr std::string_view kInputAndMenusFamily = "Input filter and menus";
inline constexpr std::string_view kBridgeFamily = "Bridge";
inline constexpr std::string_view kWindowAppearanceFamily = "Window and appearance";
inline constexpr std::string_view kMovieDisplayFamily = "Movie, display and desktop";
inline constexpr std::string_view kFilesFamily = "Files and folders";
inline constexpr std::string_view kDialogsFamily = "Dialogs and prompts";
inline constexpr std::string_view kRegistryFamily = "Registry and environment";
inline constexpr std::string_view kSystemInfoFamily = "System information and power";
inline constexpr std::string_view kProcessesFamily = "External processes";
inline constexpr std::string_view kTextFamily = "Text, encryption, scripting and sound";
inline constexpr std::string_view kHttpFamily = "HTTP client";
inline constexpr std::string_view kSimpleFtpFamily = "Simple FTP";
inline constexpr std::string_view kImageFamily = "Image conversion";
inline constexpr std::string_view kAdoFamily = "ADO database";
inline constexpr std::string_view kMysqlFamily = "MySQL";
inline constexpr std::string_view kFtpConnectionsFamily = "FTP connections";
inline constexpr std::string_view kDatagramsFamily = "Datagrams, file transfer server and TFTP";
inline constexpr std::string_view kHttpServerFamily = "Embedded HTTP server";
inline constexpr std::string_view kMediaFamily = "Media players";
inline constexpr std::string_view kMailFamily = "Mail";
inline constexpr std::string_view kConnectivityFamily = "Connectivity checks";
inline constexpr std::string_view kSerialPortFamily = "Serial port";
inline constexpr std::string_view kWebBrowserFamily = "Web browser";
inline constexpr std::string_view kActiveXFamily = "ActiveX hosting";

// A markdown table: per family, how many of its words `table` has commands for.
std::string CommandStatusMarkdown(const CommandTable& table);

}  // namespace lf::bridge
