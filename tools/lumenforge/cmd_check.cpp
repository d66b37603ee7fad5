// `lumenforge check`: the commands a movie sends, whether each is built, and what a movie written
// for Windows takes for granted.
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <utility>
#include <vector>

#include "activex/control_classes.h"
#include "bridge/command_table.h"
#include "families/headless_bridge.h"
#include "lumenforge/cli.h"
#include "lumenforge/console_events.h"
#include "lumenforge/input_files.h"
#include "projector/engine_bundle.h"
#include "projector/movie_check.h"
#include "projector/resources.h"
#include "swf/header_reader.h"

namespace lf::cli {

namespace {

// The sub-command name that Fail puts after "lumenforge " in every message this file prints.
constexpr const char* kSub = "check";

constexpr const char* kHelp = R"(usage: lumenforge check MOVIE.swf|PROJECTOR|FOLDER... [--json]

Reads a movie (plain, or compressed with zlib or LZMA), or the movie (FLASHRES) of a packed
projector, and reports every command it sends with fscommand("lumenforge.<word>", ...): frame
actions, init clip actions, button actions and clip event actions, on the main timeline and
inside sprites.
Command names and arguments are followed through constant pools and joined strings; arguments
built at run time are reported as "computed". For a projector it also says whether it is
standalone: whether it carries the engine that lets it play without Qt (see pack's help).

Per word: how often it is used and where, its family, whether it is built, whether it needs a
window or display, and its literal argument strings. Unknown words are errors, with the
nearest known word, and so are literal calls whose arguments do not fit the command (too few or
too many, or a strict number that is not one; see `lumenforge commands WORD`). Then what a movie written for Windows takes for granted, found in the
strings of its actions, and how it is met here: drive paths, registry keys, program names,
.mdb databases, ActiveX controls, COM ports, and commands with no Linux meaning.

The report is a grouped table, coloured when stdout is a terminal (NO_COLOR or TERM=dumb
turns colour off).

Several files and folders may be given; a folder is searched with its subfolders for movies
(*.swf in any case). Each file gets its report, a file that cannot be checked its error on
stderr, and one summary line ends them.

  --json    one JSON object instead, for tools: the report of the one file, or for several
            {"reports": [...], "errors": [{"file", "error"}], "summary": {...}}

Exit codes (for several files, the highest of theirs): 0 every command is built and called with
fitting literal arguments; 1 some are not built yet or unknown, or called with arguments that do
not fit, or the movie builds command names at run time, or it is an ActionScript 3 movie (its
commands cannot be checked), or its stage is larger than 8191 pixels a side; 2 wrong usage, or a file that is not a
readable movie or projector, or a damaged movie, or a folder without movies.
)";

// The 1 GiB limit is tested against a plain movie's file size before the whole file is read. A
// projector's movie goes through the ResourceReader instead.
constexpr size_t kMaxFileSize = 1024u * 1024 * 1024;

// What a projector carries of the engine it plays with.
struct CarriedEngine {
  // Set only when the projector has an engine resource; bytes, header and problem mean something
  // only then.
  bool carried = false;  // the projector is standalone
  uint64_t bytes = 0;    // the resource's size
  projector::EngineHeader header;
  std::string problem;  // a header that does not read
};

// The movie bytes to scan and where they came from. A non-empty error means the other fields are
// not to be used.
struct LoadedMovie {
  std::string bytes;
  bool fromProjector = false;
  CarriedEngine engine;
  std::string error;
};

// Reads at most kMaxEngineHeaderSize bytes from the start of the engine resource, and never more
// than the resource holds, then parses them as the header. A failed read or a header that does not
// parse leaves a problem text. With no engine resource the default comes back with carried false.
CarriedEngine EngineOf(const projector::ResourceReader& reader) {
  CarriedEngine engine;
  const projector::ResourceEntry* entry = reader.Find(projector::kEngineResource);
  if (!entry) return engine;
  engine.carried = true;
  engine.bytes = entry->size;
  std::string head;
  const size_t length = static_cast<size_t>(std::min<uint64_t>(entry->size, projector::kMaxEngineHeaderSize));
  if (!reader.ReadEntryPart(*entry, 0, length, head)) {
    engine.problem = "cannot read the engine";
  } else {
    projector::ReadEngineHeader(head, engine.header, engine.problem);
  }
  return engine;
}

// The line that says whether a projector plays on a machine without Qt.
std::string StandaloneLine(const CarriedEngine& engine) {
  if (!engine.carried)
    return "not standalone: plays where Qt 6 with WebEngine is installed (lumenforge pack --standalone carries "
           "the engine)";
  if (!engine.problem.empty()) return "standalone, but its engine is damaged: " + engine.problem;
  // The size is divided by 1,000,000 and rounded down, so 2,500,000 bytes shows as "2 MB".
  return "standalone: carries its engine " + engine.header.id + " (" + std::to_string(engine.bytes / 1000000) +
         " MB); plays without Qt where the GNU C library is " + engine.header.libc + " or newer";
}

// A movie starts with FWS, CWS or ZWS; anything else is read as a projector.
LoadedMovie Load(const std::string& path) {
  LoadedMovie movie;
  // Only the first eight bytes at most are read to sniff the signature. head is shrunk to the
  // count actually read, so a missing or empty file leaves it empty.
  std::string head(8, '\0');
  {
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
  }
  std::error_code ec;
  // A folder, an empty file or an unreadable path takes the plain-movie branch rather than being
  // opened as a projector. There the error comes from the size test, ReadInputFile or the
  // empty-file message.
  if (HasMovieSignature(head) || std::filesystem::is_directory(path, ec) || head.empty()) {
    // If file_size fails, for example on a folder, ec is set and the size test is skipped.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > kMaxFileSize) {
      movie.error = path + ": the movie is larger than 1 GiB";
    } else if (ReadInputFile(path, movie.bytes, movie.error) && movie.bytes.empty()) {
      movie.error = path + " is empty (0 bytes), not a movie";
    }
    return movie;
  }
  // Anything else is opened as a projector and its movie resource read. The message prefers the
  // reader's own problem over the resource's error and adds KindOfFile's name for the first bytes
  // when it has one.
  projector::ResourceReader reader = projector::ResourceReader::Open(path);
  projector::ResourceData data = reader.Read(projector::kMovieResource);
  if (!data.ok()) {
    const std::string kind = KindOfFile(head);
    const std::string why = reader.Problem().empty() ? data.error : reader.Problem();
    movie.error =
        path + (kind.empty() ? "" : " " + kind + ":") + " not a movie, and not a projector with a movie (" + why + ")";
    return movie;
  }
  movie.bytes = std::move(data.bytes);
  movie.fromProjector = true;
  // The engine is looked up only once a movie resource was found, so a plain movie never has one.
  movie.engine = EngineOf(reader);
  return movie;
}

std::string StatusOf(const projector::WordUse& w) {
  // Unknown is tested first, so an unknown word is never reported as "not built yet".
  if (!w.known()) return "unknown";
  return w.built ? "built" : "not built yet";
}

QJsonArray Strings(const std::vector<std::string>& list) {
  // Each string goes through MovieText before it enters the JSON.
  QJsonArray array;
  for (const auto& s : list) array.append(MovieText(s));
  return array;
}

const char* CompressionOf(swf::Signature signature) {
  switch (signature) {
    // FWS means no compression. The return after the switch covers a value outside the three
    // enumerators.
    case swf::Signature::kFws: return "none";
    case swf::Signature::kCws: return "zlib";
    case swf::Signature::kZws: return "lzma";
  }
  return "none";
}

QJsonArray ArgumentProblems(const std::vector<projector::ArgumentProblem>& problems) {
  QJsonArray array;
  for (const auto& p : problems) {
    array.append(
        QJsonObject{{"arguments", MovieText(p.arguments)}, {"problem", MovieText(p.problem)}, {"error", p.error}});
  }
  return array;
}

bool HasArgumentError(const projector::WordUse& w) {
  // Only problems marked as errors count; warnings change neither the counts nor the exit code.
  return std::any_of(w.argumentProblems.begin(), w.argumentProblems.end(),
                     [](const projector::ArgumentProblem& p) { return p.error; });
}

// Builds the same per-word tallies as PrintText, with the movie's header, each word's details, the
// Windows findings and a summary in one object.
QJsonObject JsonReport(const std::string& path, const LoadedMovie& movie, const swf::MovieScan& scan,
                       const projector::MovieCheck& check) {
  QJsonObject about{{"file", QString::fromStdString(path)},
                    {"fromProjector", movie.fromProjector},
                    {"compressed", scan.header.signature != swf::Signature::kFws},
                    {"compression", CompressionOf(scan.header.signature)},
                    {"version", scan.header.version},
                    {"width", static_cast<int>(scan.header.width)},
                    {"height", static_cast<int>(scan.header.height)},
                    {"frames", scan.header.frameCount},
                    {"actionBlocks", static_cast<qint64>(scan.blocks)},
                    {"actionScript3", check.actionScript3},
                    {"stageTooLarge", check.stageTooLarge}};
  if (movie.fromProjector) {
    const CarriedEngine& engine = movie.engine;
    // "standalone" is false with no engine, an object holding "problem" when the header did not
    // read, or engine id, byte count and libc otherwise. Plain movies get no such key.
    about.insert("standalone", !engine.carried ? QJsonValue(false)
                               : !engine.problem.empty()
                                   ? QJsonValue(QJsonObject{{"problem", QString::fromStdString(engine.problem)}})
                                   : QJsonValue(QJsonObject{{"engine", QString::fromStdString(engine.header.id)},
                                                            {"bytes", static_cast<qint64>(engine.bytes)},
                                                            {"libc", QString::fromStdString(engine.header.libc)}}));
  }
  QJsonArray commands;
  int built = 0, missing = 0, unknown = 0, wrongArguments = 0;
  for (const auto& w : check.words) {
    QJsonObject o{{"word", QString::fromStdString(w.word)},
                  {"family", w.known() ? QJsonValue(QString::fromStdString(w.family)) : QJsonValue()},
                  {"status", QString::fromStdString(StatusOf(w))},
                  {"built", w.built},
                  {"needsDisplay", w.needsDisplay},
                  {"uses", w.uses},
                  {"places", Strings(w.places)},
                  {"arguments", Strings(w.literalArguments)},
                  {"computedArguments", w.computedArguments},
                  {"argumentProblems", ArgumentProblems(w.argumentProblems)}};
    if (!w.nearest.empty()) o.insert("nearest", QString::fromStdString(w.nearest));
    if (!w.onLinux.empty()) o.insert("onLinux", QString::fromStdString(w.onLinux));
    commands.append(o);
    (w.built ? built : w.known() ? missing : unknown)++;
    // A word with an argument error is also counted here, whichever tally it fell in above.
    if (HasArgumentError(w)) ++wrongArguments;
  }
  QJsonArray findings;
  for (const auto& f : check.findings) {
    findings.append(QJsonObject{{"kind", QString::fromStdString(f.kind)},
                                {"text", MovieText(f.text)},
                                {"here", QString::fromStdString(f.here)}});
  }
  QJsonObject report{{"movie", about},
                     {"commands", commands},
                     {"windowsAssumptions", findings},
                     {"computedNames", Strings(check.computedNames)},
                     {"otherCommands", Strings(check.otherCommands)},
                     {"summary", QJsonObject{{"words", static_cast<int>(check.words.size())},
                                             {"built", built},
                                             {"notBuilt", missing},
                                             {"unknown", unknown},
                                             {"wrongArguments", wrongArguments},
                                             {"allBuilt", check.AllBuilt()},
                                             {"argumentsFit", check.ArgumentsFit()}}}};
  return report;
}

// Wraps text in an ANSI SGR code and a reset when on, and returns it unchanged when off. For
// example paint("x", kRed) gives ESC "[31m" "x" ESC "[0m".
class Painter {
 public:
  explicit Painter(bool on) : on_(on) {}
  std::string operator()(const std::string& text, const char* code) const {
    return on_ ? std::string("\033[") + code + "m" + text + "\033[0m" : text;
  }

 private:
  bool on_;
};

// SGR parameters that Painter places between "ESC[" and "m".
constexpr const char* kGreen = "32";
constexpr const char* kYellow = "33";
constexpr const char* kRed = "31";
constexpr const char* kBold = "1";
constexpr const char* kDim = "2";

// Movie text for a terminal: control characters (C0, DEL and C1) written as escapes, so that
// no string of a movie can drive the terminal.
std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  char buf[8];
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      std::snprintf(buf, sizeof buf, "\\u%04X", next);
      out += buf;
      ++i;
    } else {
      // Every other byte passes through, so other multibyte UTF-8 characters stay intact.
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Padded(const std::string& text, size_t width) {
  // Pads with spaces to a width counted in bytes. Longer text is returned whole, never cut.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// At most `max` items joined, then how many more there are.
std::string Joined(const std::vector<std::string>& items, size_t max) {
  std::string out;
  // Each item is made Printable before joining.
  for (size_t i = 0; i < items.size() && i < max; ++i) out += (i ? ", " : "") + Printable(items[i]);
  // With six places and max 4 this gives "a, b, c, d, ... 2 more".
  if (items.size() > max) out += ", ... " + std::to_string(items.size() - max) + " more";
  return out;
}

void PrintWord(const projector::WordUse& w, size_t width, const Painter& paint) {
  // Red for unknown, green for built, yellow for known but not built.
  const char* colour = !w.known() ? kRed : w.built ? kGreen : kYellow;
  std::cout << "  " << Padded(Printable(w.word), width) << "  " << paint(Padded(StatusOf(w), 13), colour) << "  "
            << Padded(std::to_string(w.uses) + "x", 5) << "  " << Joined(w.places, 4);
  if (w.needsDisplay) std::cout << paint("  [needs a display]", kDim);
  std::cout << "\n";
  // width + 4 lines detail rows up under the status column: two leading spaces, the word padded to
  // width, then two more spaces.
  const std::string indent(width + 4, ' ');
  if (!w.known()) std::cout << indent << paint("error: unknown command; nearest: " + w.nearest, kRed) << "\n";
  if (!w.literalArguments.empty()) std::cout << indent << "arguments: " << Joined(w.literalArguments, 3) << "\n";
  if (w.computedArguments) std::cout << indent << "arguments computed in " << w.computedArguments << " use(s)\n";
  for (const auto& p : w.argumentProblems) {
    // Each argument problem is labelled and coloured by its error mark: red "error:" or yellow
    // "warning:".
    const std::string line = (p.error ? "error: " : "warning: ") + Printable(p.arguments) + ": " + Printable(p.problem);
    std::cout << indent << paint(line, p.error ? kRed : kYellow) << "\n";
  }
  if (!w.onLinux.empty()) std::cout << indent << "on Linux: " << w.onLinux << "\n";
}

void PrintText(const std::string& path, const LoadedMovie& movie, const swf::MovieScan& scan,
               const projector::MovieCheck& check, const Painter& paint) {
  const auto& h = scan.header;
  std::cout << paint(path, kBold) << (movie.fromProjector ? " (the projector's movie)" : "") << ": SWF "
            << int(h.version)
            << (h.signature == swf::Signature::kCws   ? " compressed (zlib)"
                : h.signature == swf::Signature::kZws ? " compressed (LZMA)"
                                                      : "")
            << ", " << h.width << "x" << h.height << ", " << h.frameCount << " frames, " << scan.blocks
            << " action blocks\n";
  if (movie.fromProjector) std::cout << StandaloneLine(movie.engine) << "\n";
  if (check.actionScript3) {
    std::cout << paint("warning: an ActionScript 3 movie: its commands cannot be checked", kYellow) << "\n";
  }
  if (check.stageTooLarge) {
    std::cout << paint("warning: the stage is larger than " + std::to_string(swf::kMaxAuthoredStageSide) +
                           " pixels a side, which no authoring tool makes: the player holds its window to the "
                           "largest screen",
                       kYellow)
              << "\n";
  }
  // The word column is at least four wide and widens to the longest word, so the status column
  // lines up across families.
  size_t width = 4;
  for (const auto& w : check.words) width = std::max(width, w.word.size());
  // Starting with "-" makes the first word print a heading unless its family is literally "-".
  std::string family = "-";
  int built = 0, missing = 0, unknown = 0, wrongArguments = 0;
  for (const auto& w : check.words) {
    std::string group = w.known() ? w.family : "Unknown commands";
    // A heading is printed whenever the group changes. Words share one heading only if check.words
    // lists them next to each other.
    if (group != family) std::cout << "\n" << paint(group, kBold) << "\n";
    family = group;
    PrintWord(w, width, paint);
    (w.built ? built : w.known() ? missing : unknown)++;
    if (HasArgumentError(w)) ++wrongArguments;
  }
  if (!check.computedNames.empty()) {
    std::cout << "\n" << paint("Commands named at run time (cannot be checked)", kBold) << "\n";
    // Each name built at run time is printed with "<computed>" appended where the rest of the name
    // would go.
    for (const auto& name : check.computedNames) std::cout << "  " << Printable(name) << "<computed>\n";
  }
  if (!check.otherCommands.empty()) {
    std::cout << "\n"
              << paint("Other fscommands (not lumenforge commands: the player ignores them)", kBold) << "\n  "
              << Joined(check.otherCommands, 20) << "\n";
  }
  if (!check.findings.empty()) {
    std::cout << "\n" << paint("Written for Windows", kBold) << "\n";
    size_t kindWidth = 0;
    // The widest kind sets the column, so every finding's text and its "->" line start at the same
    // column.
    for (const auto& f : check.findings) kindWidth = std::max(kindWidth, f.kind.size());
    for (const auto& f : check.findings) {
      std::cout << "  " << Padded(f.kind, kindWidth) << "  " << Printable(f.text) << "\n"
                << std::string(kindWidth + 4, ' ') << paint("-> " + f.here, kDim) << "\n";
    }
  }
  // The summary counts come from the loop above. Zero "not built" and "unknown" counts are dimmed
  // rather than coloured.
  std::cout << "\n"
            << check.words.size() << " command words: " << paint(std::to_string(built) + " built", kGreen) << ", "
            << paint(std::to_string(missing) + " not built yet", missing ? kYellow : kDim) << ", "
            << paint(std::to_string(unknown) + " unknown", unknown ? kRed : kDim);
  if (wrongArguments) std::cout << ", " << paint(std::to_string(wrongArguments) + " called with wrong arguments", kRed);
  std::cout << "\n";
}

// The files to check: files as given, folders walked for their movies (*.swf in any case),
// each folder's files sorted. A folder without movies is an error of its own.
struct Inputs {
  // Files given directly come first in argument order; each folder's found movies follow its
  // position in the arguments.
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> errors;  // folder, message
  // True when any argument was a folder, so RunCheck prints the summary even for a single folder.
  bool folders = false;
};

Inputs FilesToCheck(const std::vector<std::string>& given) {
  namespace fs = std::filesystem;
  Inputs inputs;
  for (const std::string& path : given) {
    std::error_code ec;
    // A path that does not exist also fails is_directory and is kept as a file, so Load reports
    // it.
    if (!fs::is_directory(path, ec)) {
      inputs.files.push_back(path);
      continue;
    }
    inputs.folders = true;
    std::vector<std::string> found;
    // skip_permission_denied passes over unreadable subfolders. Any other error ends the walk and
    // is recorded, while the movies found before it are still checked.
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::string extension = it->path().extension().string();
      // The extension is lowercased so that ".SWF" and ".Swf" match.
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::error_code typeError;
      if (extension == ".swf" && it->is_regular_file(typeError)) found.push_back(it->path().string());
    }
    if (ec) inputs.errors.push_back({path, "cannot read the folder " + path + ": " + ec.message()});
    // The "without movies" error is given only when the walk did not fail, so a folder yields one
    // error at most.
    if (found.empty() && !ec) inputs.errors.push_back({path, path + " is a folder without movies (*.swf)"});
    // Sorting happens within each folder only; the order between arguments is kept.
    std::sort(found.begin(), found.end());
    inputs.files.insert(inputs.files.end(), found.begin(), found.end());
  }
  return inputs;
}

// Collects results across Check and Error calls: JSON reports, error records and three tallies.
// Finish prints the JSON document or the text summary, so it must come after the last file.
class Checker {
 public:
  explicit Checker(bool json) : json_(json) {}

  // Checks one file, prints its report (or the error on stderr) and returns its exit code.
  int Check(const std::string& path) {
    LoadedMovie movie = Load(path);
    if (!movie.error.empty()) return Error(path, movie.error);
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(movie.bytes.data()), movie.bytes.size());
    swf::MovieScan scan = swf::ScanMovie(bytes);
    if (!scan.ok()) return Error(path, path + ": " + scan.error);
    // CheckMovie gets two tests: whether a word is in the command table, and whether an ActiveX
    // class name is among the allowed classes.
    projector::MovieCheck check = projector::CheckMovie(
        scan, [&](std::string_view word) { return table_.Contains(word); },
        [](const std::string& name) { return activex::ClassNamed(name, activex::AllowedClasses()); });
    if (json_) {
      reports_.append(JsonReport(path, movie, scan, check));
    } else {
      // The three tallies grow only after a report is printed, so a blank line separates reports
      // without leading the first.
      if (checked_ + notBuilt_ + wrongArguments_ > 0) std::cout << "\n";
      PrintText(path, movie, scan, check, Painter(ColourFor(STDOUT_FILENO)));
    }
    // Not built takes precedence over wrong arguments. A stage that is too large changes only the
    // exit code; the file still counts toward checked_.
    if (!check.AllBuilt()) {
      ++notBuilt_;
    } else if (!check.ArgumentsFit()) {
      ++wrongArguments_;
    } else {
      ++checked_;
    }
    // 0 only when every word is built, every argument list fits and the stage is within bounds;
    // otherwise 1.
    return check.AllBuilt() && check.ArgumentsFit() && !check.stageTooLarge ? kOk : kFailure;
  }

  // Prints the message to stderr, records it for the JSON output and returns 2, the highest code.
  // Any error therefore makes the run's exit code 2.
  int Error(const std::string& path, const std::string& message) {
    Fail(kSub, message);
    errors_.append(QJsonObject{{"file", QString::fromStdString(path)}, {"error", QString::fromStdString(message)}});
    return kUsage;
  }

  // One report as before; several under "reports" with the errors and a summary.
  void Finish(bool several) {
    // Counts every checked file and every error, folder errors included.
    const int files = checked_ + notBuilt_ + wrongArguments_ + static_cast<int>(errors_.size());
    if (json_) {
      // With several inputs the reports are wrapped with errors and a summary. A single input
      // gives its one report, or nothing at all when it failed, and then only stderr carries the
      // error.
      QJsonDocument doc(several              ? QJsonObject{{"reports", reports_},
                                              {"errors", errors_},
                                              {"summary", QJsonObject{{"files", files},
                                                                      {"allBuilt", checked_},
                                                                      {"notAllBuilt", notBuilt_},
                                                                      {"wrongArguments", wrongArguments_},
                                                                      {"notChecked", errors_.size()}}}}
                        : reports_.isEmpty() ? QJsonObject()
                                             : reports_.first().toObject());
      if (several || !reports_.isEmpty()) std::cout << doc.toJson(QJsonDocument::Indented).toStdString();
      return;
    }
    // Text mode prints no summary line for a single file.
    if (!several) return;
    std::cout << "\n"
              << files << " files: " << checked_ << " with every command built, " << notBuilt_
              << " with commands not built or unknown, ";
    if (wrongArguments_) std::cout << wrongArguments_ << " with calls whose arguments do not fit, ";
    std::cout << errors_.size() << " not checked\n";
  }

 private:
  bool json_;
  // The built words, from the same wiring the player has, without a display.
  families::HeadlessHost host_;
  // Members are built in declaration order, so host_ exists before headless_ takes it, and
  // headless_ exists before table_ binds to its wiring's table.
  families::HeadlessBridge headless_{host_, host_};
  const bridge::CommandTable& table_ = headless_.wiring.Table();
  QJsonArray reports_;
  QJsonArray errors_;
  // Only checked_, notBuilt_ and wrongArguments_ count reported files; errors are counted by
  // errors_.size().
  int checked_ = 0;  // every command built and called with fitting arguments
  int notBuilt_ = 0;
  int wrongArguments_ = 0;  // every command built, some called with arguments that do not fit
};

}  // namespace

int RunCheck(const std::vector<std::string>& rawArgs) {
  // check takes no valued options: only --json, --help or -h, and the --version every command
  // accepts.
  ParsedArgs args = ParseArgs(rawArgs, {}, {"help", "json"}, {"h=help"});
  if (!args.error.empty()) return Fail(kSub, args.error + " (see --help)", kUsage);
  if (AnswerHelpOrVersion(args, kHelp)) return kOk;
  if (args.positional.empty()) return Fail(kSub, "give a MOVIE, PROJECTOR or FOLDER (see --help)", kUsage);
  try {
    int argc = 1;
    char name[] = "lumenforge";
    char* argv[] = {name, nullptr};
    // The application object is created before the Checker and lives until all checking and the
    // final output are done.
    QCoreApplication app(argc, argv);
    Checker checker(args.Has("json"));
    const Inputs inputs = FilesToCheck(args.positional);
    int worst = kOk;
    // Folder errors are reported first, before any file is checked.
    for (const auto& [folder, error] : inputs.errors) worst = std::max(worst, checker.Error(folder, error));
    for (const std::string& file : inputs.files) {
      // An exception from one file becomes that file's error with code 2, and the remaining files
      // are still checked.
      try {
        worst = std::max(worst, checker.Check(file));
      } catch (const std::exception& e) {
        worst = std::max(worst, checker.Error(file, file + ": " + e.what()));
      }
    }
    // Several means more than one argument or any folder, so one folder holding one movie still
    // gets the several-file output.
    checker.Finish(args.positional.size() > 1 || inputs.folders);
    // The highest code seen wins: 2 over 1 over 0.
    return worst;
  } catch (const std::exception& e) {
    // An exception outside the per-file loop, such as one raised while setting up the Checker,
    // ends the run with the usage code.
    return Fail(kSub, e.what(), kUsage);
  }
}

}  // namespace lf::cli
