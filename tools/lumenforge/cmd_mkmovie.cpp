// `lumenforge mkmovie`: builds a movie from a text description, or a one-frame movie from a JPEG.
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string_view>

#include "lumenforge/cli.h"
#include "lumenforge/input_files.h"
#include "platform/whole_file.h"
#include "swf/image_movie.h"
#include "swf/movie_script.h"
#include "swf/tags.h"

namespace lf::cli {
namespace {

// Builds an SWF file in one of two ways: it compiles a text description through
// CompileMovieScript, optionally compressed, or it wraps a JPEG through ImageMovie. RunMkmovie
// checks the options and then calls BuildDescription or BuildImage. Each of these reads its input,
// refuses an output that is the input itself, builds the bytes and hands them to WriteAll.
// RunMkmovie catches exceptions from any step and reports them as a failure.
constexpr const char* kHelp = R"(usage: lumenforge mkmovie DESCRIPTION.movie -o OUT.swf [--compress]
       lumenforge mkmovie --image PICTURE.jpg -o OUT.swf

Compiles a movie description into an ActionScript 1/2 movie (SWF version 8 unless
the description says otherwise), or turns a JPEG picture into a one-frame movie
that shows it at its own size on white. DESCRIPTION "-" reads standard input.

options:
  -o, --output FILE   the movie to write (required)
  --image FILE        build the picture movie of FILE instead
  --compress          write a compressed movie (CWS); needs version 6 or later
  -h, --help          this text

description format (one statement a line; "#" starts a comment):
  size 400 300                 stage size in pixels (default 550 400)
  rate 12                      frames per second (default 12)
  background #FFFFFF           stage colour
  version 8                    SWF version, 5 to 43
  text NAME x=10 y=10 width=300 height=20 var=VAR text="..." size=12
       color=#000000 font=_sans align=left bold italic border multiline
       wordwrap input password selectable html
  frame [LABEL]                starts the next frame
  set VAR = EXPR               trace EXPR
  fscommand EXPR [EXPR]        gotoAndPlay LABEL|N     gotoAndStop LABEL|N
  play   stop   nextFrame   prevFrame
  if EXPR then COMMAND         while EXPR do COMMAND
Expressions join "text", numbers and variables with & (join as text),
+ - * / %, == != < > <= >= and or not, parentheses; true false undefined null.
The whole format, with an example, is in docs/mkmovie.md.
)";

// "-" reads standard input to its end and leaves error untouched; any other path goes through
// ReadInputFile, which sets error when it fails.
bool ReadAll(const std::string& path, std::string* text, std::string* error) {
  if (path == "-") {
    std::ostringstream buffer;
    buffer << std::cin.rdbuf();
    *text = buffer.str();
    return true;
  }
  return ReadInputFile(path, *text, *error);
}

// Written whole beside the output and renamed over it; a link is written through, a device or
// pipe (-o /dev/stdout) written into.
bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  platform::FileWrite how;
  // intoStreams lets the output be a device or pipe such as /dev/stdout, which is written into
  // rather than replaced.
  how.intoStreams = true;
  const platform::WriteOutcome written =
      platform::WriteFileSafely(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), how);
  if (!written.ok()) *error = written.error;
  return written.ok();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // The error_code form returns false instead of throwing when a path is missing, so an output
  // that does not exist yet never counts as the same file.
  return std::filesystem::equivalent(a, b, ec);
}

int BuildImage(const std::string& picture, const std::string& output) {
  if (SameFile(picture, output)) return Fail("mkmovie", "the output would overwrite the picture " + picture);
  std::string bytes, error;
  if (!ReadInputFile(picture, bytes, error)) return Fail("mkmovie", error);
  // An empty kind means the content was not recognised, and such a file still goes on to
  // ImageMovie; only a recognised kind other than JPEG is refused here.
  if (const std::string kind = KindOfFile(bytes); !kind.empty() && kind != "is a JPEG picture")
    return Fail("mkmovie", picture + " " + kind + "; --image takes a JPEG picture");
  const std::vector<uint8_t> movie = swf::ImageMovie(picture, &error);
  // An empty movie means ImageMovie failed and set error; the short-circuit keeps such a result
  // from being written.
  if (movie.empty() || !WriteAll(output, movie, &error)) return Fail("mkmovie", error);
  return kOk;
}

int BuildDescription(const std::string& description, const std::string& output, bool compress) {
  std::string text, error;
  if (!ReadAll(description, &text, &error)) return Fail("mkmovie", error);
  // Standard input has no path to compare, so the overwrite check is skipped for "-".
  if (description != "-" && SameFile(description, output))
    return Fail("mkmovie", "the output would overwrite the description " + description);
  swf::CompileResult result = swf::CompileMovieScript(text, description == "-" ? "<stdin>" : description);
  if (!result.error.empty()) return Fail("mkmovie", result.error);
  if (compress) {
    // The fourth byte of an SWF header is its version. A description that says version 5 gives 5 <
    // 6 and the usage failure, before any compression happens.
    if (result.bytes.size() > 3 && result.bytes[3] < 6)
      return Fail("mkmovie", "--compress needs version 6 or later", kUsage);
    result.bytes = swf::CompressMovie(result.bytes);
  }
  if (!WriteAll(output, result.bytes, &error)) return Fail("mkmovie", error);
  return kOk;
}

}  // namespace

int RunMkmovie(const std::vector<std::string>& args) {
  ParsedArgs parsed = ParseArgs(args, {"output", "image"}, {"compress", "help"}, {"o=output", "h=help"});
  // Help is answered before a parse error is reported, so --help works even next to a bad option.
  if (AnswerHelpOrVersion(parsed, kHelp)) return kOk;
  if (!parsed.error.empty()) return Fail("mkmovie", parsed.error + " (see --help)", kUsage);
  auto output = parsed.Value("output");
  if (!output || output->empty()) return Fail("mkmovie", "the output file is missing: -o OUT.swf (see --help)", kUsage);
  auto image = parsed.Value("image");
  try {
    if (image) {
      // The picture movie takes everything from --image, so a description or --compress is refused
      // rather than ignored.
      if (!parsed.positional.empty() || parsed.Has("compress"))
        return Fail("mkmovie", "--image takes no description and no --compress (see --help)", kUsage);
      return BuildImage(*image, *output);
    }
    if (parsed.positional.size() != 1) return Fail("mkmovie", "give one description file (see --help)", kUsage);
    return BuildDescription(parsed.positional[0], *output, parsed.Has("compress"));
  } catch (const std::exception& e) {
    return Fail("mkmovie", e.what());
  }
}

}  // namespace lf::cli
