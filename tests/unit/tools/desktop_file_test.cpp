// `pack --desktop-file`: the entry passes desktop-file-validate, and GLib, which the desktops use to
// read entries, finds in it the projector, its name, its folder and its icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>

#include "files.h"
#include "shell.h"
#include "system/images/bmp.h"
#include "system/images/image.h"
#include "system/images/jpeg.h"
#include "system/images/png.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;
namespace images = lf::system::images;
using lf::testing::ReadFile;
using lf::testing::RunShell;
using lf::testing::RunTool;
using lf::testing::ShellQuote;
using lf::testing::TempDir;
using lf::testing::WriteFile;

using lf::testing::kEmptyMovie;

std::string AsString(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A 2x2 icon stored as a 24-bit bitmap: red, green over blue, white; the AND mask makes the
// top-left pixel transparent.
std::string TwoByTwoIco() {
  auto le = [](uint32_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  std::string dib = le(40, 4) + le(2, 4) + le(4, 4) + le(1, 2) + le(24, 2) + std::string(24, '\0');
  dib += std::string("\xFF\x00\x00\xFF\xFF\xFF\0\0", 8);  // bottom row: blue, white
  dib += std::string("\x00\x00\xFF\x00\xFF\x00\0\0", 8);  // top row: red, green
  dib += le(0, 4) + le(0x80, 4);                          // mask rows, bottom first
  return le(0, 2) + le(1, 2) + le(1, 2) + std::string("\x02\x02\x00\x00", 4) + le(1, 2) + le(24, 2) +
         le(static_cast<uint32_t>(dib.size()), 4) + le(22, 4) + dib;
}

// What GLib reads from the entry: its name, the program line as the launcher splits it, the folder
// it starts in, the icon; "unusable" when GLib will not use the entry (TryExec not executable).
std::string ReadByGlib(const std::string& entry) {
  static const char* kScript = R"(
import sys
from gi.repository import Gio, GLib
info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
if info is None:
    print("unusable")
    sys.exit(0)
ok, argv = GLib.shell_parse_argv(info.get_commandline().replace("%%", "%"))
for line in [info.get_name()] + argv + ["--", info.get_string("Path"), info.get_string("Icon"),
                                        info.get_startup_wm_class()]:
    print(line)
)";
  // The system's Python, which has GLib's bindings (python3-gi).
  return RunShell("/usr/bin/python3 -c " + ShellQuote(kScript) + " " + ShellQuote(entry)).out;
}

class DesktopFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file("/bin/true", stub_);
    WriteFile(movie_, kEmptyMovie);
  }

  lf::testing::ToolRun Pack(const std::string& output, std::vector<std::string> options) const {
    std::vector<std::string> args = {"pack", movie_, "-o", output, "--stub", stub_, "-q", "--desktop-file"};
    args.insert(args.end(), options.begin(), options.end());
    return RunTool(args);
  }

  TempDir tmp_;
  std::string stub_ = tmp_ / "stub";
  std::string movie_ = tmp_ / "movie.swf";
};

TEST_F(DesktopFile, EntryIsValidAndNamesTheProjectorItsFolderAndIcon) {
  const std::string png = AsString(images::EncodePng(images::SolidImage(3, 2, 0x336699), std::nullopt));
  WriteFile(tmp_ / "icon.png", png);
  WriteFile(tmp_ / "icon.jpg", AsString(images::EncodeJpeg(images::SolidImage(5, 4, 0xFF0000), 90)));
  WriteFile(tmp_ / "icon.bmp", AsString(images::EncodeBmp(images::SolidImage(6, 7, 0x00FF00))));
  WriteFile(tmp_ / "icon.ico", TwoByTwoIco());

  struct Case {
    std::string file;  // the projector's file name
    std::vector<std::string> options;
    std::string name;     // Name as read back
    std::string icon;     // the icon file's extension
    std::string wmClass;  // the player's window class
  };
  const std::vector<Case> cases = {
      {"game", {}, "game", ".svg", "game"},
      {"game.v2", {"--caption", "My Flash Movie"}, "game.v2", ".svg", "game"},
      {"Fish & Chips",
       {"--caption", "Fish & Chips \\ \"Deluxe\""},
       "Fish & Chips \\ \"Deluxe\"",
       ".svg",
       "Fish & Chips"},
      {"a \"b\" $HOME `c` d\\e 'f' #g", {"--caption", " spaced "}, " spaced ", ".svg", "a \"b\" $HOME `c` d\\e 'f' #g"},
      {"caf\xC3\xA9", {"--set-line", "2=Ol\xE9"}, "Ol\xC3\xA9", ".svg", "caf\xC3\xA9"},  // a Windows-1252 caption
      {"withpng", {"--resource", "ICON=" + (tmp_ / "icon.png")}, "withpng", ".png", "withpng"},
      {"withjpeg", {"--resource", "icon=" + (tmp_ / "icon.jpg")}, "withjpeg", ".png", "withjpeg"},
      {"withbmp", {"--resource", "ICON=" + (tmp_ / "icon.bmp")}, "withbmp", ".png", "withbmp"},
      {"withico", {"--resource", "ICON=" + (tmp_ / "icon.ico")}, "withico", ".png", "withico"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string output = tmp_ / ("out/" + c.file);
    fs::create_directories(tmp_ / "out");
    const lf::testing::ToolRun packed = Pack(output, c.options);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_EQ(packed.err, "");

    const std::string entry = output + ".desktop";
    const lf::testing::ShellRun validated = RunShell("desktop-file-validate " + ShellQuote(entry) + " 2>&1");
    EXPECT_EQ(validated.exitCode, 0) << validated.out;
    EXPECT_EQ(validated.out, "");
    EXPECT_EQ(ReadByGlib(entry),
              c.name + "\n" + output + "\n--\n" + (tmp_ / "out") + "\n" + output + c.icon + "\n" + c.wmClass + "\n")
        << ReadFile(entry);
    EXPECT_EQ(fs::status(entry).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  }

  // A PNG is taken as it is; the others become PNG pictures of their own size.
  EXPECT_EQ(ReadFile(tmp_ / "out/withpng.png"), png);
  const std::vector<std::pair<std::string, std::pair<int, int>>> sizes = {
      {"withjpeg", {5, 4}}, {"withbmp", {6, 7}}, {"withico", {2, 2}}};
  for (const auto& [file, size] : sizes) {
    const images::PngPicture picture = images::DecodePng(Bytes(ReadFile(tmp_ / ("out/" + file + ".png"))));
    EXPECT_EQ(picture.image.width, size.first) << file;
    EXPECT_EQ(picture.image.height, size.second) << file;
  }
  // The icon's colours and its mask: top-left transparent, the rest opaque.
  const images::Image ico = images::DecodePng(Bytes(ReadFile(tmp_ / "out/withico.png"))).image;
  const std::vector<std::pair<uint32_t, uint8_t>> pixels = {{ico.Rgb(0, 0), ico.bgra[3]},
                                                            {ico.Rgb(1, 0), ico.bgra[7]},
                                                            {ico.Rgb(0, 1), ico.bgra[11]},
                                                            {ico.Rgb(1, 1), ico.bgra[15]}};
  const std::vector<std::pair<uint32_t, uint8_t>> expected = {
      {0xFF0000, 0}, {0x00FF00, 255}, {0x0000FF, 255}, {0xFFFFFF, 255}};
  EXPECT_EQ(pixels, expected);
  EXPECT_NE(ReadFile(tmp_ / "out/game.svg").find("<svg"), std::string::npos);
}

TEST_F(DesktopFile, AnIconThatCannotBeShownFallsBackToTheEmblem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"GIF89a\x01\x00\x01\x00", "the ICON resource is a GIF picture, not a PNG, JPEG, BMP or ICO picture"},
      {std::string("\x89PNG\r\n\x1A\n", 8) + "broken", "the ICON resource cannot be read (PNG image is not valid)"},
      {std::string("\0\0\1\0\1\0", 6), "the ICON resource cannot be read (ICO image is not valid)"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string output = tmp_ / ("p" + std::to_string(i));
    WriteFile(output + ".in", cases[i].first);
    const lf::testing::ToolRun packed = Pack(output, {"--resource", "ICON=" + output + ".in"});
    EXPECT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_EQ(packed.err,
              "lumenforge pack: warning: " + cases[i].second + "; the desktop entry shows the Lumenforge emblem\n");
    EXPECT_TRUE(fs::exists(output + ".svg"));
    EXPECT_FALSE(fs::exists(output + ".png"));
  }
}

// The entry doubles the %, as Exec keys require; GLib looks for "100%% fun" all the same.
TEST_F(DesktopFile, APercentSignInThePathIsWarnedOf) {
  const std::string output = tmp_ / "100% fun";
  const lf::testing::ToolRun packed = Pack(output, {});
  EXPECT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_NE(packed.err.find("holds a '%': desktops built on GLib (GNOME among them) will not offer its entry"),
            std::string::npos)
      << packed.err;
  EXPECT_EQ(RunShell("desktop-file-validate " + ShellQuote(output + ".desktop") + " 2>&1").out, "");
  EXPECT_NE(ReadFile(output + ".desktop").find("Exec=\"" + (tmp_ / "100%% fun") + "\"\n"), std::string::npos);
}

TEST_F(DesktopFile, NothingIsWrittenWhenTheLauncherCannotBeMade) {
  // The icon beside the projector may be the ICON file itself when it holds what would be written.
  const std::string png = AsString(images::EncodePng(images::SolidImage(2, 2, 0x123456), std::nullopt));
  WriteFile(tmp_ / "same.png", png);
  const lf::testing::ToolRun same = Pack(tmp_ / "same", {"--resource", "ICON=" + (tmp_ / "same.png")});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(ReadFile(tmp_ / "same.png"), png);

  WriteFile(tmp_ / "conv.png", AsString(images::EncodeBmp(images::SolidImage(2, 2, 0x123456))));
  struct Case {
    std::string output;
    std::vector<std::string> args;  // empty: pack with the options below
    std::vector<std::string> options;
    int exitCode;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"/dev/null", {}, {}, 2, "lumenforge pack: --desktop-file needs OUTPUT to be a file, not a device or pipe\n"},
      {tmp_ / "bad\xFFname", {}, {}, 1, "is not UTF-8 text or holds control characters\n"},
      {tmp_ / "tab\tname", {}, {}, 1, "is not UTF-8 text or holds control characters\n"},
      // A BMP named conv.png would become a PNG over the user's own file.
      {tmp_ / "conv", {}, {"--resource", "ICON=" + (tmp_ / "conv.png")}, 1, "would replace the resource file"},
      {"", {"play", movie_, "--desktop-file"}, {}, 2, "lumenforge play: play writes no file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + ::testing::PrintToString(c.args));
    const lf::testing::ToolRun run = c.args.empty() ? Pack(c.output, c.options) : RunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    if (!c.output.empty() && c.output != "/dev/null") {
      EXPECT_FALSE(fs::exists(c.output));
      EXPECT_FALSE(fs::exists(c.output + ".desktop"));
    }
  }
  EXPECT_EQ(ReadFile(tmp_ / "conv.png"), AsString(images::EncodeBmp(images::SolidImage(2, 2, 0x123456))));
}

}  // namespace
