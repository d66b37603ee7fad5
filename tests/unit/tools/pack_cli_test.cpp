// Runs the built `lumenforge` for pack, resources and unpack, with a copy of /bin/true as the
// player stub and a hand-made one-frame movie.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "eventually.h"
#include "files.h"
#include "projector/resources.h"
#include "projector/runtime_bundle.h"
#include "projector/settings_record.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::ReadFile;
using lf::testing::TempDir;
using lf::testing::WriteFile;
using Lines = std::vector<std::string>;

using lf::testing::kEmptyMovie;

using Result = lf::testing::ToolRun;

// Fixture for the pack, resources, unpack and play tests. XDG_CACHE_HOME is pointed into the
// test's folder for the whole test and put back in TearDown, so a standalone pack's engine cache
// never touches the user's.
class PackCli : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file("/bin/true", stub_);
    WriteFile(movie_, kEmptyMovie);
    // A pack --standalone keeps its compressed engine here, not in the user's cache.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Saves whether the variable was set at all, because an unset variable and an empty one must
    // be restored differently.
    savedCache_ = cache ? std::optional<std::string>(cache) : std::nullopt;
    ::setenv("XDG_CACHE_HOME", (tmp_ / "cache").c_str(), 1);
  }
  void TearDown() override {
    // Restores the saved value, or unsets the variable if it was unset before SetUp.
    savedCache_ ? ::setenv("XDG_CACHE_HOME", savedCache_->c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
  }

  Result Run(const std::vector<std::string>& args) const { return lf::testing::RunTool(args); }

  // Packs the movie into `output` with the stub and extra options; expects success.
  void Pack(const std::string& output, std::vector<std::string> options = {}) const {
    // A failed ASSERT here only returns from Pack, not from the test, so a caller that must stop
    // wraps the call in ASSERT_NO_FATAL_FAILURE.
    std::vector<std::string> args = {"pack", movie_, "-o", output, "--stub", stub_};
    args.insert(args.end(), options.begin(), options.end());
    Result r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  Lines PackedSettings(const std::string& exe) const {
    // Reads the INIRES resource out of the packed file and splits it into settings lines.
    return lf::projector::SplitSettingsRecord(lf::projector::LoadResource(exe, "INIRES"));
  }

  // Declared first because stub_ and movie_ are built from it, and members are initialised in
  // declaration order.
  TempDir tmp_;
  std::optional<std::string> savedCache_;
  std::string stub_ = tmp_ / "stub";
  std::string movie_ = tmp_ / "movie.swf";
};

TEST_F(PackCli, PacksARunnableExecutableThatListsAndUnpacks) {
  std::string exe = tmp_ / "show";
  Result packed = Run({"pack", movie_, "-o", exe, "--stub", stub_});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  // The progress line gives the movie's size; 15 bytes is kEmptyMovie, also listed as FLASHRES
  // below.
  EXPECT_NE(packed.err.find("packing movie.swf (15 bytes) ..."), std::string::npos) << packed.err;
  // No file named the output plus ".tmp" may remain beside a successful output.
  EXPECT_FALSE(fs::exists(exe + ".tmp"));
  struct stat st {};
  ASSERT_EQ(::stat(exe.c_str(), &st), 0);
  // 0100 is the owner-execute bit; the output must be runnable by its owner.
  EXPECT_EQ(st.st_mode & 0100, 0100u);
  // Runs the projector through the shell: the stub still exits 0 with the resource block added
  // after it.
  EXPECT_EQ(std::system(lf::testing::ShellQuote(exe).c_str()), 0) << "the stub still runs with resources appended";

  // The INIRES resource is expected to be the rendered default record; the render result is
  // dereferenced on the assumption that rendering the defaults succeeds.
  std::string record = *lf::projector::RenderSettingsRecord(lf::projector::DefaultSettingsRecord());
  Result listed = Run({"resources", exe});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // One line per resource: the name, padding, then the size in bytes.
  EXPECT_EQ(listed.out, "FLASHRES  15\nINIRES    " + std::to_string(record.size()) + "\n");

  Result unpacked = Run({"unpack", exe, "-d", tmp_ / "all"});
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  EXPECT_EQ(ReadFile(tmp_ / "all/FLASHRES"), kEmptyMovie);
  EXPECT_EQ(ReadFile(tmp_ / "all/INIRES"), record);

  // The lowercase name "flashres" still finds FLASHRES.
  Result one = Run({"unpack", exe, "flashres", "-o", tmp_ / "copy.swf"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(ReadFile(tmp_ / "copy.swf"), kEmptyMovie);
  // "-o -" sends the resource to standard output instead of a file.
  Result toStdout = Run({"unpack", exe, "INIRES", "-o", "-"});
  EXPECT_EQ(toStdout.out, record);
  Result missing = Run({"unpack", exe, "NOPE"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no resource NOPE"), std::string::npos);
}

// Each case packs with its options and compares the whole record against the defaults with only
// the listed lines changed, so an option that also touched another line fails the case.
TEST_F(PackCli, SettingsOptionsSetTheirLines) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::pair<size_t, std::string>> expected;
  };
  using namespace lf::projector;
  // Values are expected in the record's own spelling: "rc3" becomes "RC3", "bt3" "BT3", "no" "NO".
  // A lone --top also sets the position to CUS and leaves the left line at "0". In the last case,
  // the --set-line value for the size line outlasts the later --size MAX.
  std::vector<Case> cases = {
      {{"--caption", "Show time", "--border", "none", "--on-top"},
       {{kLineCaption, "Show time"}, {kLineBorder, "BT6"}, {kLineStayOnTop, "SOT1"}}},
      {{"--width", "800", "--height", "600"}, {{kLineSize, "CUS"}, {kLineWidth, "800"}, {kLineHeight, "600"}}},
      {{"--top", "-5"}, {{kLinePosition, "CUS"}, {kLineTop, "-5"}, {kLineLeft, "0"}}},
      {{"--size", "max", "--position", "centre", "--quality", "low", "--border", "bt3"},
       {{kLineSize, "MAX"}, {kLinePosition, "CEN"}, {kLineQuality, "LO"}, {kLineBorder, "BT3"}}},
      {{"--left-click", "ALLOFF", "--right-click", "rc3", "--close", "AF4", "--full-menu"},
       {{kLineLeftClick, "ALLOFF"}, {kLineRightClick, "RC3"}, {kLineClose, "AF4"}, {kLineFullMenu, "SM1"}}},
      {{"--translucent", "--opacity", "200", "--fade-in", "--fade-in-step", "5", "--fade-out", "--fade-out-step", "7"},
       {{kLineTranslucent, "TR1"},
        {kLineOpacity, "200"},
        {kLineFadeIn, "FI1"},
        {kLineFadeInStep, "5"},
        {kLineFadeOut, "FO1"},
        {kLineFadeOutStep, "7"}}},
      {{"--transparent-background", "--bgcolor", "#112233", "--panel-color", "no"},
       {{kLineTransparentBackground, "TBG"}, {kLineBackgroundColour, "#112233"}, {kLinePanelColour, "NO"}}},
      {{"--panel-colour", "#FF0000", "--stretch", "--no-scale", "--base", "http://127.0.0.1/"},
       {{kLinePanelColour, "#FF0000"},
        {kLineStretch, "KAR1"},
        {kLineNoScale, "SCA1"},
        {kLineBase, "http://127.0.0.1/"}}},
      {{"--tray-icon", "--no-taskbar", "--no-title-bar", "--no-loop", "--force-runtime-update"},
       {{kLineTrayIcon, "SIT1"},
        {kLineNoTaskbar, "SIT1"},
        {kLineNoTitleBar, "SC1"},
        {kLineLoop, "LM0"},
        {kLineForceRuntimeUpdate, "Yes"}}},
      {{"--set-line", "30=raw text", "--set-line", "4=XYZ", "--size", "MAX"}, {{30, "raw text"}, {kLineSize, "XYZ"}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each case packs to its own file, so a failed case cannot leave a record that a later case
    // reads.
    std::string exe = tmp_ / ("exe" + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(Pack(exe, cases[i].options)) << ::testing::PrintToString(cases[i].options);
    Lines lines = PackedSettings(exe);
    // The packed record always has the full line count, whichever options were given.
    ASSERT_EQ(lines.size(), kSettingsLineCount);
    Lines expected = DefaultSettingsRecord();
    // Starts from the defaults and overwrites only the case's lines, so every other line is
    // checked against its default.
    for (const auto& [line, value] : cases[i].expected) expected[line] = value;
    EXPECT_EQ(lines, expected) << ::testing::PrintToString(cases[i].options);
  }
}

// pack warns about a number line exactly when the player would refuse it.
TEST_F(PackCli, NumberLinesAreJudgedAsThePlayerReadsThem) {
  // A "$" hex value, a leading space and a sign are accepted; "0x", a trailing space, letters and
  // an empty value draw the warning. Each pack still succeeds: a doubtful number is only a
  // warning.
  struct Case {
    const char* setLine;
    bool warns;
  };
  const std::vector<Case> cases = {
      {"16=$FF", false}, {"8= 12", false}, {"9=-$10", false}, {"18=+7", false},
      {"16=0x10", true}, {"8=12 ", true},  {"9=abc", true},   {"20=", true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Result r = Run({"pack", movie_, "-o", tmp_ / ("n" + std::to_string(i)), "--stub", stub_, "-q", "--set-line",
                    cases[i].setLine});
    ASSERT_EQ(r.exitCode, 0) << cases[i].setLine << ": " << r.err;
    // The warning is expected exactly for the cases marked warns, and never for the others.
    EXPECT_EQ(r.err.find("is not an integer") != std::string::npos, cases[i].warns)
        << cases[i].setLine << ": " << r.err;
  }
}

TEST_F(PackCli, BadInputIsRefusedAndNothingIsWritten) {
  WriteFile(tmp_ / "text.swf", "GIF89a not a movie");
  WriteFile(tmp_ / "script", "#!/bin/sh\n");
  WriteFile(tmp_ / "data", "data");
  // An engine folder with an engine.info, used by the --standalone case that clashes on the ENGINE
  // name.
  WriteFile(tmp_ / "engine/engine.info", "version=0.1.0\nlibc=2.36\n");
  WriteFile(tmp_ / "engine/bin/lumenforge-player", "player");
  std::string damagedStub = tmp_ / "damaged-stub";
  // The damaged stub starts as a real packed projector.
  Pack(damagedStub);
  std::string bytes = ReadFile(damagedStub);
  // Flips the lowest bit of the byte just before the trailer, which is the last
  // kResourceTrailerSize bytes. The file stays an ELF program, but its resource block no longer
  // checks out.
  bytes[bytes.size() - lf::projector::kResourceTrailerSize - 1] ^= 1;
  WriteFile(damagedStub, bytes);

  struct Case {
    std::vector<std::string> args;  // after "pack MOVIE -o OUT --stub STUB"
    int code;
    const char* message;
  };
  // Exit code 2 marks a bad option or usage, 1 a problem with a file or resource. "NO" is a valid
  // panel value yet not a colour for --bgcolor. A resource named "flashres" clashes with FLASHRES
  // whatever its case.
  std::vector<Case> cases = {
      {{"--width", "abc"}, 2, "--width \"abc\" is not a whole number"},
      {{"--width", "0"}, 2, "--width"},
      {{"--opacity", "256"}, 2, "--opacity"},
      {{"--fade-in-step", "0"}, 2, "--fade-in-step"},
      {{"--top", "99999999999"}, 2, "--top"},
      {{"--bgcolor", "red"}, 2, "not a colour"},
      {{"--bgcolor", "NO"}, 2, "not a colour"},
      {{"--panel-colour", "#12345"}, 2, "not a colour"},
      {{"--size", "huge"}, 2, "is none of MAX, MIN, FLA, CUS"},
      {{"--set-line", "34=x"}, 2, "--set-line"},
      {{"--set-line", "x"}, 2, "--set-line"},
      {{"--caption", "two\nlines"}, 2, "line break"},
      {{"--set-line", "2=two\rlines"}, 2, "line break"},
      {{"--stretch", "--keep-aspect"}, 2, "contradicts"},
      {{"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"--settings", tmp_ / "absent"}, 1, "cannot read"},
      {{"--resource", "flashres=" + tmp_ / "data"}, 1, "already taken by FLASHRES"},
      {{"--resource", "Bad\x01Name=" + tmp_ / "data"}, 1, "not 1 to 255 printable ASCII"},
      {{"--resource", "NoFile"}, 1, "not NAME=FILE"},
      {{"--embed-runtime=" + tmp_ / "no-runtime"}, 1, "does not exist"},
      {{"--standalone=" + tmp_ / "no-engine"}, 1, "is no engine folder (it has no engine.info)"},
      {{"--standalone=" + tmp_.path().string()}, 1, "is no engine folder"},
      {{"--standalone=" + tmp_ / "engine", "--resource", "engine=" + tmp_ / "data"}, 1, "already taken by ENGINE"},
      {{"--stub", tmp_ / "script"}, 1, "not an ELF executable"},
      {{"--stub", damagedStub}, 1, "damaged resource block"},
  };
  std::string out = tmp_ / "out";
  for (const auto& c : cases) {
    std::vector<std::string> args = {"pack", movie_, "-o", out, "--stub", stub_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Run(args);
    EXPECT_EQ(r.exitCode, c.code) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << ::testing::PrintToString(c.args) << r.err;
    // Whatever the refusal, neither the output nor its ".tmp" sibling may exist afterwards.
    EXPECT_FALSE(fs::exists(out)) << ::testing::PrintToString(c.args);
    EXPECT_FALSE(fs::exists(out + ".tmp")) << ::testing::PrintToString(c.args);
  }

  struct Call {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  // These calls need other arguments than the fixed prefix: a movie that is not one, an absent
  // movie, no -o (usage, 2), two movies (usage, 2) and an output that is a folder.
  std::vector<Call> calls = {
      {{"pack", tmp_ / "text.swf", "-o", out, "--stub", stub_}, 1, "not a SWF movie"},
      {{"pack", tmp_ / "absent.swf", "-o", out, "--stub", stub_}, 1, "cannot read"},
      {{"pack", movie_, "--stub", stub_}, 2, "-o OUTPUT"},
      {{"pack", movie_, movie_, "-o", out, "--stub", stub_}, 2, "exactly one MOVIE"},
      {{"pack", movie_, "-o", tmp_.path().string(), "--stub", stub_}, 1, "is a folder"},
  };
  for (const auto& c : calls) {
    Result r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.code) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_FALSE(fs::exists(out)) << ::testing::PrintToString(c.args);
  }
}

// A projector given as the stub is cut back to its bare stub, with a warning, so repacking it is
// byte-for-byte the same as packing the bare stub with the same options.
TEST_F(PackCli, APackedStubIsCutBackToItsBareStub) {
  Pack(tmp_ / "first", {"--caption", "first"});
  Pack(tmp_ / "direct", {"--caption", "second"});
  Result r = Run({"pack", movie_, "-o", tmp_ / "repacked", "--stub", tmp_ / "first", "--caption", "second"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("already carries resources"), std::string::npos);
  EXPECT_EQ(ReadFile(tmp_ / "repacked"), ReadFile(tmp_ / "direct"));
}

TEST_F(PackCli, ASettingsFileIsTakenAsIs) {
  // Three lines and no trailing newline, shorter than a full record.
  WriteFile(tmp_ / "short.ini", "NO\nBT2\nMy caption");
  Result r = Run({"pack", movie_, "-o", tmp_ / "exe", "--stub", stub_, "--settings", tmp_ / "short.ini"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The warning counts the file's lines, but the pack still succeeds and stores the file's bytes
  // exactly, with no newline added.
  EXPECT_NE(r.err.find("warning: settings the record has 3 lines"), std::string::npos) << r.err;
  EXPECT_EQ(lf::projector::LoadResource(tmp_ / "exe", "INIRES"), "NO\nBT2\nMy caption");

  // Options on top of a settings file change single lines; lines past its end come from
  // the record of a new project.
  Pack(tmp_ / "changed", {"--settings", tmp_ / "short.ini", "--caption", "New", "--on-top"});
  // The record grows only to the last line an option sets: the caption replaces the third line,
  // and --on-top adds a fourth.
  EXPECT_EQ(PackedSettings(tmp_ / "changed"), (Lines{"NO", "BT2", "New", "SOT1"}));
}

TEST_F(PackCli, ExtraResourcesAndTheRuntimeAreEmbedded) {
  fs::create_directories(tmp_.path() / "runtime/sub");
  // The runtime folder has a nested subfolder, so the bundle must keep relative paths.
  WriteFile(tmp_ / "runtime/ruffle.js", "js");
  WriteFile(tmp_ / "runtime/sub/core.wasm", std::string(5000, 'w'));
  WriteFile(tmp_ / "data.bin", std::string("\0\1\2", 3));
  Pack(tmp_ / "exe", {"--embed-runtime=" + tmp_ / "runtime", "--resource", "Data=" + tmp_ / "data.bin"});

  Result listed = Run({"resources", tmp_ / "exe"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("\nOCXRES "), std::string::npos) << listed.out;
  // Resource names are padded to a common width; the three-byte data file is listed as "Data" with
  // its size.
  EXPECT_NE(listed.out.find("\nData      3\n"), std::string::npos) << listed.out;

  std::string bundle = lf::projector::LoadResource(tmp_ / "exe", "OCXRES");
  std::string error;
  // Unpacking the OCXRES bundle must restore both files, the one in sub/ included, with their
  // exact bytes.
  ASSERT_TRUE(lf::projector::UnpackRuntimeBundle(bundle, tmp_.path() / "installed", error)) << error;
  EXPECT_EQ(ReadFile(tmp_ / "installed/ruffle.js"), "js");
  EXPECT_EQ(ReadFile(tmp_ / "installed/sub/core.wasm"), std::string(5000, 'w'));

  // "--embed-runtime DIR" takes DIR only when it is a folder; the movie may follow.
  Result r = Run({"pack", "--embed-runtime", tmp_ / "runtime", movie_, "-o", tmp_ / "exe2", "--stub", stub_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Found under the lowercase name, and equal to the first bundle: the same folder gives the same
  // bytes.
  EXPECT_EQ(lf::projector::LoadResource(tmp_ / "exe2", "ocxres"), bundle);
}

// A bare program has no resources; a projector whose block or tail is damaged is an error.
TEST_F(PackCli, ResourcesTellsABareFileFromADamagedProjector) {
  WriteFile(tmp_ / "text", "plain text");
  // Both a bare ELF program and a plain text file report "no resources" with exit 0; they are not
  // counted as damaged.
  for (const std::string& bare : {stub_, tmp_ / "text"}) {
    Result r = Run({"resources", bare});
    EXPECT_EQ(r.exitCode, 0) << bare << r.err;
    EXPECT_EQ(r.out, "no resources\n") << bare;
  }

  Pack(tmp_ / "exe");
  const std::string bytes = ReadFile(tmp_ / "exe");
  // Searches only from the end of the stub onwards, so the match is the movie inside the resource
  // block.
  const size_t movieAt = bytes.find(kEmptyMovie, fs::file_size(stub_));
  ASSERT_NE(movieAt, std::string::npos);
  // Returns a copy of the packed file with bit 3 of one byte flipped.
  auto flipped = [&](size_t pos) {
    std::string damaged = bytes;
    damaged[pos] ^= 0x08;
    return damaged;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // Each damage is paired with the words the tool must give: a flip inside the movie's data, one
  // 20 bytes from the end, one in the last byte, three bytes cut off, bytes added, and a stub cut
  // to its first 1000 bytes.
  const std::vector<Case> cases = {
      {"entry data", flipped(movieAt + 3), "resource FLASHRES is damaged"},
      {"trailer", flipped(bytes.size() - 20), "resource index"},
      {"magic", flipped(bytes.size() - 1), "a damaged projector: the"},
      {"cut short", bytes.substr(0, bytes.size() - 3), "do not end in a resource block (cut short, or added to)"},
      {"added to", bytes + "tail", "do not end in a resource block"},
      {"program cut short", ReadFile(stub_).substr(0, 1000), "the program is cut short"},
  };
  for (const Case& c : cases) {
    WriteFile(tmp_ / "damaged", c.bytes);
    Result r = Run({"resources", tmp_ / "damaged"});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
    // unpack must refuse the same file too, and write no FLASHRES.
    Result u = Run({"unpack", tmp_ / "damaged", "-d", tmp_ / "damaged-out"});
    EXPECT_EQ(u.exitCode, 1) << c.name;
    EXPECT_FALSE(fs::exists(tmp_ / "damaged-out/FLASHRES")) << c.name;
  }

  Result folder = Run({"resources", tmp_.path().string()});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_NE(folder.err.find("is a folder, not a file"), std::string::npos);
}

TEST_F(PackCli, UnpackMakesSafeFileNames) {
  WriteFile(tmp_ / "data", "evil");
  // Two names that would leave the output folder or collide once made safe.
  Pack(tmp_ / "exe", {"--resource", "../evil=" + tmp_ / "data", "--resource", ".._evil=" + tmp_ / "data"});
  fs::create_directories(tmp_.path() / "box");
  Result r = Run({"unpack", tmp_ / "exe", "-d", tmp_ / "box/out"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Per the expectations, both names come out as "_._evil", and the second one gets a "~2" suffix
  // rather than overwriting the first.
  EXPECT_EQ(ReadFile(tmp_ / "box/out/_._evil"), "evil");
  EXPECT_EQ(ReadFile(tmp_ / "box/out/_._evil~2"), "evil");
  // Nothing is written above the out folder.
  EXPECT_FALSE(fs::exists(tmp_ / "box/evil"));

  Result usage = Run({"unpack", tmp_ / "exe", "-o", tmp_ / "x"});
  // -o without a resource name is a usage error.
  EXPECT_EQ(usage.exitCode, 2);
}

// -o names what the user has: a link is written through, a device or pipe into, and a file
// of the user's own beside the output is never taken as a temporary file.
TEST_F(PackCli, OutputsAreWrittenThroughLinksAndIntoStreams) {
  WriteFile(tmp_ / "real", "old");
  fs::create_symlink("real", tmp_ / "link");
  // Files of the user's own beside both the link and its target, each with a ".tmp" name; they
  // must survive untouched.
  WriteFile(tmp_ / "link.tmp", "mine");
  WriteFile(tmp_ / "real.tmp", "mine");
  Pack(tmp_ / "link");
  // The link stays a link and the projector lands in its target.
  EXPECT_TRUE(fs::is_symlink(tmp_ / "link"));
  EXPECT_EQ(lf::projector::LoadResource(tmp_ / "real", "FLASHRES"), kEmptyMovie);
  EXPECT_EQ(ReadFile(tmp_ / "link.tmp"), "mine");
  EXPECT_EQ(ReadFile(tmp_ / "real.tmp"), "mine");

  // /dev/stdout as -o is written into, not replaced.
  Result toStdout = Run({"unpack", tmp_ / "real", "FLASHRES", "-o", "/dev/stdout"});
  EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, kEmptyMovie);

  WriteFile(tmp_ / "parts/FLASHRES.tmp", "mine");
  // A dangling link named INIRES; unpack must write through it, creating parts/kept.
  fs::create_symlink("kept", tmp_ / "parts/INIRES");
  Result all = Run({"unpack", tmp_ / "real", "-d", tmp_ / "parts"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(ReadFile(tmp_ / "parts/FLASHRES"), kEmptyMovie);
  EXPECT_EQ(ReadFile(tmp_ / "parts/FLASHRES.tmp"), "mine");
  EXPECT_TRUE(fs::is_symlink(tmp_ / "parts/INIRES"));
  // The default record's first line is expected to begin with "NO".
  EXPECT_EQ(ReadFile(tmp_ / "parts/kept").substr(0, 2), "NO");
}

// A movie cut short or damaged is packed, with the warning `check` would give.
TEST_F(PackCli, ADamagedMovieIsPackedWithAWarning) {
  const std::string header("FWS\x06\x0F\x00\x00\x00\x00\x00\x0C\x01\x00", 13);
  struct Case {
    std::string movie;
    const char* warning;  // nullptr: none
  };
  // A clean movie draws no stderr at all. The second case adds a tag after the header; the third
  // alters the header's fifth byte. Per the expected warning, the header then gives 100 bytes
  // against the 13 there are.
  const std::vector<Case> cases = {
      {kEmptyMovie, nullptr},
      {header + std::string("\x4A\x00", 2), "tag 1 at offset 0 runs past the end of the movie"},  // 10 bytes promised
      {"FWS\x06\x64" + header.substr(5), "the movie is cut short: its header gives 100 bytes, it has 13"},
  };
  for (const Case& c : cases) {
    WriteFile(movie_, c.movie);
    Result r = Run({"pack", movie_, "-o", tmp_ / "out", "--stub", stub_, "-q"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (c.warning) {
      // Warnings carry the "lumenforge pack: warning: " prefix, then the movie path as given.
      EXPECT_NE(r.err.find("lumenforge pack: warning: " + movie_ + ": " + c.warning), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
    // Every movie, damaged or not, is stored unchanged.
    EXPECT_EQ(lf::projector::LoadResource(tmp_ / "out", "FLASHRES"), c.movie);
  }
}

TEST_F(PackCli, TheOutputNeverReplacesAnInput) {
  WriteFile(tmp_ / "s.ini", "NO");
  WriteFile(tmp_ / "data", "data");
  fs::create_symlink("movie.swf", tmp_ / "link.swf");
  struct Case {
    std::vector<std::string> args;  // after "pack MOVIE --stub STUB"
    const char* message;
  };
  // The movie is recognised through a symlink and a "./" path as well as by its plain name.
  const std::vector<Case> cases = {
      {{"-o", movie_}, "would replace the movie"},
      {{"-o", tmp_ / "link.swf"}, "would replace the movie"},
      {{"-o", tmp_ / "./movie.swf"}, "would replace the movie"},
      {{"--settings", tmp_ / "s.ini", "-o", tmp_ / "s.ini"}, "would replace the settings record"},
      {{"--resource", "D=" + tmp_ / "data", "-o", tmp_ / "data"}, "would replace the resource file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"pack", movie_, "--stub", stub_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Run(args);
    EXPECT_EQ(r.exitCode, 1) << ::testing::PrintToString(c.args);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // After all the refusals, every input still holds its original bytes.
  EXPECT_EQ(ReadFile(movie_), kEmptyMovie);
  EXPECT_EQ(ReadFile(tmp_ / "s.ini"), "NO");
  EXPECT_EQ(ReadFile(tmp_ / "data"), "data");

  // A projector may be packed again in place: its bare stub is what is kept of it.
  Pack(tmp_ / "game", {"--caption", "first"});
  // The stub and the output are the same file, and this is allowed.
  Result again = Run({"pack", movie_, "--stub", tmp_ / "game", "-o", tmp_ / "game", "--caption", "second"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(PackedSettings(tmp_ / "game")[lf::projector::kLineCaption], "second");
}

TEST_F(PackCli, EverySubcommandAnswersHelp) {
  for (const char* sub : {"pack", "resources", "unpack"}) {
    Result r = Run({sub, "--help"});
    EXPECT_EQ(r.exitCode, 0) << sub;
    // Help goes to stdout and starts with the subcommand's usage line.
    EXPECT_EQ(r.out.rfind(std::string("usage: lumenforge ") + sub, 0), 0u) << r.out;
  }
}

}  // namespace

TEST_F(PackCli, PlayRunsThePackedMovieAndRemovesIt) {
  const fs::path scratch = tmp_ / "play";
  fs::create_directories(scratch);
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved ? saved : "";
  // TMPDIR is set only around the two runs and restored before any check; play is expected to
  // place its temporary executable there.
  setenv("TMPDIR", scratch.c_str(), 1);
  // /bin/true as the stub: the "player" ends at once with success.
  Result played = Run({"play", movie_, "--stub", stub_, "--", "/s"});
  Result noMovie = Run({"play", "--stub", stub_});
  saved ? setenv("TMPDIR", savedValue.c_str(), 1) : unsetenv("TMPDIR");
  EXPECT_EQ(played.exitCode, 0) << played.err;
  EXPECT_TRUE(fs::is_empty(scratch)) << "the temporary executable was left behind";
  EXPECT_EQ(noMovie.exitCode, 2);
}

// play takes a movie of any name, runs it under that name and speaks as play.
TEST_F(PackCli, PlayTakesAnyMovieNameAndSpeaksAsPlay) {
  const std::string shell = tmp_ / "shell";
  fs::copy_file("/bin/sh", shell);
  for (const char* name : {"INTRO.SWF", "movie.bin", "plain"}) {
    fs::copy_file(movie_, tmp_ / name);
    // The shell as the "player" prints the name it was started as.
    Result r = Run({"play", tmp_ / name, "--stub", shell, "--", "-c", "echo \"$0\""});
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    // Drops the trailing newline and compares the last path part with the movie's stem:
    // "INTRO.SWF" gives "INTRO", "movie.bin" "movie", "plain" "plain".
    EXPECT_EQ(fs::path(r.out.substr(0, r.out.size() - 1)).filename(), fs::path(name).stem()) << r.out;
  }
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"play", movie_, "--bogus"}, 2, "lumenforge play: unknown option --bogus"},
      {{"play", "--stub", stub_}, 2, "lumenforge play: name one movie to play"},
      {{"play", movie_, "-o", tmp_ / "x"}, 2, "lumenforge play: play writes no file"},
      {{"play", tmp_ / "missing.bin", "--stub", stub_}, 1, "lumenforge play: cannot read " + tmp_ / "missing.bin"},
      {{"play", movie_, "--stub", stub_, "--width", "0"}, 2, "lumenforge play: --width"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.code) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << ::testing::PrintToString(c.args) << r.err;
    // No message may speak as pack, even for options play shares with it.
    EXPECT_EQ(r.err.find("lumenforge pack"), std::string::npos) << r.err;
  }
}

// Ctrl-C reaches the whole process group: the player ends, `play` stays to clean up.
TEST_F(PackCli, PlayRemovesItsExecutableWhenInterrupted) {
  const fs::path scratch = tmp_ / "play";
  fs::create_directories(scratch);
  // The shell as the "player": it marks that it runs, then waits to be interrupted.
  const std::string stub = tmp_ / "shell";
  fs::copy_file("/bin/sh", stub);
  const std::string marker = tmp_ / "started";
  // The marker shows the player has started; exec replaces the shell with sleep, so the interrupt
  // reaches sleep directly.
  const std::string script = "touch '" + marker + "'; exec sleep 30";
  const pid_t tool = fork();
  ASSERT_GE(tool, 0);
  if (tool == 0) {
    // The child makes itself leader of a new process group, so the group signal below reaches the
    // tool and its player but not the test.
    setpgid(0, 0);
    setenv("TMPDIR", scratch.c_str(), 1);
    // LF_BINARY_DIR comes from the build and locates the built tool.
    const std::string bin = LF_BINARY_DIR "/bin/lumenforge";
    execl(bin.c_str(), bin.c_str(), "play", movie_.c_str(), "--stub", stub.c_str(), "--", "-c", script.c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit skips the test process's own cleanup in the child.
    _exit(127);
  }
  // The parent makes the same setpgid call, so the group exists whichever process runs first.
  setpgid(tool, tool);
  // Eventually retries the check until it holds; it must hold before the interrupt is sent.
  ASSERT_TRUE(lf::testing::Eventually([&] { return fs::exists(marker); })) << "the player did not start";
  usleep(100 * 1000);  // from touch to sleep
  // A negative pid sends SIGINT to every process in the group, as Ctrl-C at a terminal would.
  kill(-tool, SIGINT);
  int status = 0;
  // Waits for play to finish its cleanup before the folder is checked.
  waitpid(tool, &status, 0);
  EXPECT_TRUE(fs::is_empty(scratch)) << "the temporary executable was left behind";
}
