// The window and appearance commands through the headless console and its window model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console.h"
#include "window/mask_bitmap.h"
#include "window/window_commands.h"

namespace {

using lf::testing::Call;
using lf::testing::Done;
using lf::testing::Error;
using lf::testing::HeadlessOnly;
using lf::testing::PlayerGives;
using lf::testing::RunConsoleCases;
using lf::testing::Set;

// A change of the window model; `fields` are its JSON members.
std::string Window(const std::string& fields) { return R"({"event":"window",)" + fields + "}"; }

// A 24-bit BMP from rows of 'w' (white) and 'b' (black) pixels.
std::string WriteBmp(const std::string& name, const std::vector<std::string>& rows) {
  // Width comes from the first row and height from the row count, so rows must be non-empty and
  // every row as long as the first.
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  // Each row of 3 bytes per pixel is padded to a multiple of 4: a 4-pixel row needs 12 bytes, and
  // a 2-pixel row needs 6, padded to 8.
  const int stride = (w * 3 + 3) / 4 * 4;
  std::string data;
  // The file stores the bottom row first, because a positive height in the header means bottom-up
  // order.
  for (int y = h - 1; y >= 0; --y) {
    std::string row;
    // 'w' gives three 0xFF bytes and any other character gives three zero bytes; all three
    // channels are equal, so the order of the channels does not matter.
    for (char p : rows[static_cast<size_t>(y)]) row.append(3, p == 'w' ? '\xFF' : '\0');
    // Pads the row with zero bytes up to the stride.
    row.resize(static_cast<size_t>(stride), '\0');
    data += row;
  }
  // Writes the low n bytes of v, least significant first, as the BMP format requires.
  auto le = [](uint32_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  // A 14-byte file header (signature, total size of 54 plus the pixel data, a reserved zero, pixel
  // offset 54) followed by a 40-byte info header (its own size, width, height, 1 plane, 24 bits,
  // no compression, pixel data size, then 16 zero bytes for resolution and palette counts). 14 +
  // 40 is the 54 used as the offset.
  const std::string header = "BM" + le(54 + data.size(), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(w, 4) + le(h, 4) +
                             le(1, 2) + le(24, 2) + le(0, 4) + le(data.size(), 4) + std::string(16, '\0');
  // Written into the system temporary directory under a fixed name, so a later run overwrites the
  // file.
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  // The unnamed stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary) << header << data;
  return path;
}

// The window manager's frame (1 px borders, a 20 px title bar) goes and comes with the title bar:
// it takes the frame away with the client moving into its corner, and gives it back around the
// client where it is. hidecaption then sets the outer height back.
constexpr const char* kFrameGoesWithTheTitleBar =
    "the window manager's frame goes and comes with the real title bar: the outer size and place change with it";

// hidecaption takes only lower-case true and false: "TRUE" ends with Done and sends no window
// event. With a real frame, the outer width of 642 is the 640 client width plus two 1 px borders.
TEST(WindowCommands, GeometryAndState) {
  // A valid width with an invalid height: the width event goes out before the error, and getsize
  // then reads width 500 with the height still 420.
  const std::string badSize = "\"500\",\"4x\"";
  // Each case lists a description, the console calls, and the events and errors expected in order.
  // HeadlessOnly takes a reason, and PlayerGives takes a reason and a second event list. "$10" is
  // read as hexadecimal 16 and " 20" as 20. A width of 40000 is held to 32767 and a height of -5
  // to 0. showinscreen moves left from 900 to 384 (1024 minus the 640 width) and top from -50 to
  // 0. shake steps 2 px each way from 192,159 and comes back.
  RunConsoleCases({
      {"size applies the width before it fails on the height; getsize gives the outer size",
       {Call("size", badSize), Call("getsize", "w,h")},
       {Window(R"("width":500)"),
        Error("size", badSize, "LUX has encountered the following error: '4x' is not a valid integer value"),
        Done("size"), Set("w", "500"), Set("h", "420"), Done("getsize")},
       HeadlessOnly(lf::testing::kWindowManager)},
      {"position, one value at a time; sizes are held to 32767",
       {Call("position", "\"$10\",\" 20\""), Call("size", "\"40000\",\"-5\""), Call("getposition", "l,t")},
       {Window(R"("left":16)"), Window(R"("top":20)"), Done("position"), Window(R"("width":32767)"),
        Window(R"("height":0)"), Done("size"), Set("l", "16"), Set("t", "20"), Done("getposition")},
       HeadlessOnly(lf::testing::kWindowManager)},
      {"showinscreen pulls the window inside the monitor without resizing it; a bad index is an error",
       {Call("position", "\"900\",\"-50\""), Call("showinscreen", "\"0 \""), Call("showinscreen", "\"1\"")},
       {Window(R"("left":900)"), Window(R"("top":-50)"), Done("position"), Window(R"("left":384,"top":0)"),
        Done("showinscreen"),
        Error("showinscreen", "\"1\"", "LUX has encountered the following error: Monitor index out of bounds (1)"),
        Done("showinscreen")},
       HeadlessOnly(lf::testing::kWindowManager)},
      {"minimize, restore, maximize, caption, blink",
       {Call("minimize"), Call("restore"), Call("maximize"), Call("setwindowtitle", "\"New\""), Call("taskbarblink")},
       {Window(R"("minimized":true)"), Done("minimize"), Window(R"("minimized":false)"), Done("restore"),
        Window(R"("left":0,"top":0,"width":1024,"height":738,"maximized":true)"), Done("maximize"),
        Window(R"("caption":"New")"), Done("setwindowtitle"), Window(R"("alerts":1)"), Done("taskbarblink")},
       PlayerGives("the window manager gives the maximised window its geometry after the command: only the state "
                   "changes at once",
                   {Window(R"("minimized":true)"), Done("minimize"), Window(R"("minimized":false)"), Done("restore"),
                    Window(R"("maximized":true)"), Done("maximize"), Window(R"("caption":"New")"),
                    Done("setwindowtitle"), Window(R"("alerts":1)"), Done("taskbarblink")})},
      {"shake moves by the exact offsets and comes back",
       {Call("shake", "\"1\"")},
       {Window(R"("left":194,"top":161)"), Window(R"("left":190,"top":157)"), Window(R"("left":192,"top":159)"),
        Done("shake")},
       HeadlessOnly(lf::testing::kWindowManager)},
      {"hidecaption: exact switch words only",
       {Call("hidecaption", "\"TRUE\""), Call("hidecaption", "\"true\""), Call("hidecaption", "\"false\"")},
       {Done("hidecaption"), Window(R"("captionbar":false)"), Done("hidecaption"), Window(R"("captionbar":true)"),
        Done("hidecaption")},
       PlayerGives(
           kFrameGoesWithTheTitleBar,
           {Done("hidecaption"), Window(R"("width":640,"height":420,"captionbar":false)"), Window(R"("height":441)"),
            Done("hidecaption"), Window(R"("left":190,"top":138,"width":642,"height":462,"captionbar":true)"),
            Window(R"("height":441)"), Done("hidecaption")})},
  });
}

TEST(WindowCommands, AppearanceAndScaling) {
  // alpha outside 0 to 255 ends with Done alone. The colour key stores #RRGGBB with red in the low
  // byte: #FF8000 gives 0x0080FF = 33023 and #0000FF gives 0xFF0000 = 16711680. The key goes out
  // only once transparency is on: the first colour waits for settransparency, the second goes out
  // at once, and the unknown word yes sends nothing. allowscale with a word other than true or
  // false sends nothing.
  RunConsoleCases({
      {"alpha: only 0 to 255 change the opacity, without an error otherwise",
       {Call("alpha", "\"300\""), Call("alpha", "\"-1\""), Call("alpha", "\"100\"")},
       {Done("alpha"), Done("alpha"), Window(R"("opacity":100)"), Done("alpha")}},
      {"the colour key takes the colour as settings line 25 decodes it",
       {Call("settransparentcolor", "\"#FF8000\""), Call("settransparency", "\"true\",\"false\""),
        Call("settransparentcolor", "\"#0000FF\""), Call("settransparency", "\"yes\",\"x\"")},
       {Done("settransparentcolor"), Window(R"("colorkey":{"color":33023,"on":true})"), Done("settransparency"),
        Window(R"("colorkey":{"color":16711680,"on":true})"), Done("settransparentcolor"), Done("settransparency")}},
      {"background colour and show-all mode reach the player",
       {Call("setbgcolour", "\"#112233\""), Call("setshowallmode")},
       {R"({"event":"property","name":"BGColor","value":"#112233"})", Done("setbgcolour"),
        R"({"event":"property","name":"Scale","value":"NoScale"})", Done("setshowallmode")}},
      {"allowscale false keeps the movie at its size; true with a stretch word sets the scale mode",
       {Call("allowscale", "\"false\",missing"), Call("allowscale", "\"true\",\"true\""),
        Call("allowscale", "\"maybe\",\"true\"")},
       {R"({"event":"property","name":"ScaleMode","value":"0"})", Window(R"("ownsize":true)"), Done("allowscale"),
        R"({"event":"property","name":"ScaleMode","value":"2"})", Window(R"("ownsize":false)"), Done("allowscale"),
        Done("allowscale")}},
      {"status bars: text goes to the newest; none yet is no failure",
       {Call("statusbartext", "\"lost\""), Call("statusbar"), Call("statusbar"), Call("statusbartext", "\"two\"")},
       {Done("statusbartext"), Window(R"("statusbars":[""])"), Done("statusbar"), Window(R"("statusbars":["",""])"),
        Done("statusbar"), Window(R"("statusbars":["","two"])"), Done("statusbartext")}},
  });
}

TEST(WindowCommands, MaskShapesTheWindow) {
  // A 4 by 4 mask whose top-left pixel is white, so white is cut out and black remains. The black
  // pixels of rows 1 and 2, columns 1 to 2, join into one rectangle [1,1,2,2] (x, y, width,
  // height), and row 3, column 2 gives [2,3,1,1].
  const std::string mask = WriteBmp("lf_mask.bmp", {"wwww", "wbbw", "wbbw", "wwbw"});
  // A 2 by 2 piece with three black pixels. Added at 2,2, it blackens the mask pixel at 3,2, so
  // row 2 then runs from column 1 to 3 and no longer joins row 1.
  const std::string piece = WriteBmp("lf_piece.bmp", {"bb", "bw"});
  // maskadd before maskon answers only Done and changes no shape; maskoff gives the caption back
  // and sends a null shape.
  RunConsoleCases({
      {"maskon takes the caption away and cuts out the top-left colour; maskadd copies a square",
       {Call("maskadd", "\"0\",\"0\",\"" + piece + "\""), Call("maskon", "\"" + mask + "\""),
        Call("maskadd", "\"2\",\"2\",\"" + piece + "\""), Call("maskoff")},
       {Done("maskadd"), Window(R"("captionbar":false)"), Window(R"("shape":[[1,1,2,2],[2,3,1,1]])"), Done("maskon"),
        Window(R"("shape":[[1,1,2,1],[1,2,3,1],[2,3,1,1]])"), Done("maskadd"), Window(R"("captionbar":true)"),
        Window(R"("shape":null)"), Done("maskoff")},
       PlayerGives(kFrameGoesWithTheTitleBar,
                   {Done("maskadd"), Window(R"("width":640,"height":420,"captionbar":false)"),
                    Window(R"("shape":[[1,1,2,2],[2,3,1,1]])"), Done("maskon"),
                    Window(R"("shape":[[1,1,2,1],[1,2,3,1],[2,3,1,1]])"), Done("maskadd"),
                    Window(R"("left":190,"top":138,"width":642,"height":441,"captionbar":true)"),
                    Window(R"("shape":null)"), Done("maskoff")})},
      {"a file that cannot be read is an error",
       {Call("maskon", "\"/nonexistent/x.bmp\"")},
       {Error("maskon", "\"/nonexistent/x.bmp\"",
              "LUX has encountered the following error: Cannot open file /nonexistent/x.bmp"),
        Done("maskon")}},
  });
}

TEST(WindowCommands, DesktopMouseAndTray) {
  // setmouseposition with two undefined variables reports y, so the second argument is read first.
  // setwindowfocus "1x" focuses window 1 without an error. A balloon sent before showtrayicon
  // sends nothing. Once the icon shows, the unknown icon word question shows no balloon, but a
  // balloon click still jumps to its label. A time of 300 seconds is held to 255 and sent as
  // 255000 ms.
  RunConsoleCases({
      {"screen, mouse (y converted first) and the window list",
       {Call("getresolution", "w,h"), Call("setmouseposition", "x,y"), Call("setmouseposition", "\"5\",\"7\""),
        Call("getmouseposition", "mx,my"), Call("getwindowlist", "list"), Call("setwindowfocus", "\"1x\"")},
       {Set("w", "1024"), Set("h", "768"), Done("getresolution"),
        Error("setmouseposition", "x,y",
              "Variable `y` (parameter number: 2) does not exist in the movie, or is null and is required."),
        Done("setmouseposition"), R"({"event":"desktop","cursor":{"x":5,"y":7}})", Done("setmouseposition"),
        Set("mx", "5"), Set("my", "7"), Done("getmouseposition"), Set("list", ";lumenforge,1"), Done("getwindowlist"),
        R"({"event":"desktop","focused":1})", Done("setwindowfocus")},
       HeadlessOnly("the real desktop has other windows (the panel) and real window handles")},
      {"the taskbar comes back when the window closes",
       {Call("hidetaskbar", "\"true\""), Call("exit")},
       {R"({"event":"desktop","taskbarhidden":true})", Done("hidetaskbar"), Window(R"("minimized":true)"),
        Window(R"("visible":false,"closed":true)"), R"({"event":"desktop","taskbarhidden":false})", Done("exit"),
        R"({"event":"exit"})"},
       PlayerGives("the real window closes once the command that asks it to has returned",
                   {R"({"event":"desktop","taskbarhidden":true})", Done("hidetaskbar"), Done("exit"),
                    Window(R"("minimized":true)"), Window(R"("visible":false,"closed":true)"),
                    R"({"event":"desktop","taskbarhidden":false})", R"({"event":"exit"})"})},
      {"a balloon needs the icon; an unknown icon word shows none but keeps the click label",
       {Call("trayiconballoon", "\"T\",\"x\",\"info\",\"2\",\"early\""), Call("showtrayicon"),
        Call("trayiconballoon", "\"T\",\"x\",\"question\",\"2\",\"asked\""), R"({"click":{"menu":"balloon"}})",
        Call("trayiconballoon", "\"Title\",\"Text\",\"warning\",\"300\",\"warned\""), R"({"click":{"menu":"balloon"}})",
        Call("minimizetotray", "\"true\"")},
       {Done("trayiconballoon"), Window(R"("tray":{"items":["Exit lumenforge"],"shown":true,"tip":"lumenforge"})"),
        Done("showtrayicon"), Done("trayiconballoon"), R"({"event":"goto","target":"/","label":"asked"})",
        Window(R"("balloon":{"icon":"warning","ms":255000,"text":"Text","title":"Title"})"), Done("trayiconballoon"),
        R"({"event":"goto","target":"/","label":"warned"})", Window(R"("minimizetotray":true)"),
        Done("minimizetotray")}},
  });
}

TEST(WindowListText, KeepsVisibleTitledWindowsInOrderAndCutsTitles) {
  using lf::services::TopLevelWindow;
  // 300 characters, more than the 255 that the list keeps.
  const std::string longTitle(300, 't');
  // The untitled window, the hidden one and the one whose rectangle has zero as its last field are
  // left out; the rest keep their order.
  const std::vector<TopLevelWindow> windows = {
      {"Top", 7, {0, 0, 10, 10}, true},     {"", 8, {0, 0, 10, 10}, true},
      {"Hidden", 9, {0, 0, 10, 10}, false}, {"Flat", 10, {0, 0, 10, 0}, true},
      {longTitle, 11, {0, 0, 1, 1}, true},  {"A,b;c", 4294967295u, {0, 0, 5, 5}, true},
  };
  // Each kept window adds ";title,handle". The long title is cut to 255 characters, commas and
  // semicolons inside a title are not escaped, and the largest 32-bit handle prints in full.
  EXPECT_EQ(lf::window::WindowListText(windows), ";Top,7;" + std::string(255, 't') + ",11;A,b;c,4294967295");
  // No windows give empty text, not a lone separator.
  EXPECT_EQ(lf::window::WindowListText({}), "");
}

TEST(MaskBitmap, RegionJoinsRowsAndRefusesBadFiles) {
  // A 3 by 3 mask with ones in a 2 by 2 block at the bottom right. The two equal rows join into
  // the single rectangle at 1,1, 2 wide and 2 high.
  lf::window::MaskBitmap mask{3, 3, {0, 0, 0, 0, 1, 1, 0, 1, 1}};
  const auto region = lf::window::MaskRegion(mask);
  ASSERT_EQ(region.size(), 1u);
  EXPECT_EQ(region[0], (lf::services::Rect{1, 1, 2, 2}));
  // Two bytes, far too short for a header, throw runtime_error.
  EXPECT_THROW(lf::window::DecodeBmp("BM"), std::runtime_error);
  // 54 zero bytes after the signature is a full header with no pixel data; only the fields set
  // below are non-zero.
  std::string huge = "BM" + std::string(52, '\0');
  huge[14] = 40;                                    // header size
  huge[18] = huge[19] = '\xFF', huge[20] = '\x7F';  // width 0x7FFFFF: refused before allocating
  // Height 1.
  huge[22] = 1;
  // 24 bits per pixel.
  huge[28] = 24;
  EXPECT_THROW(lf::window::DecodeBmp(huge), std::runtime_error);
  // Palette counts that do not fit the bit depth (found by fuzzing): decoded or refused, never
  // read past the palette.
  for (const std::string& bytes :
       {std::string(
            "\x42\x4d\x5a\x00\x00\x00\x00\x00\x00\x00\x32\x00\x00\x00\x28\x00\x00\x00\x04\x00\x00\x00\x03\x00\x00\x00"
            "\x01\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0f\x00\x00\x00\x00\x00"
            "\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
            "\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
            "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x24\x00\x00\xff\xff",
            121),
        std::string(
            "\x42\x4d\x5a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x04\x00\x00\x00\x03\x00\x00\x00"
            "\x01\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x32\x32\x32\x32\x32\x32\x32\x32"
            "\x32\x32\x32\x00\x00\x39\x39\x39\x00\x00\x57\x32\x32\x32\x32\x32\x32\x32\x32\x37\x32\x32\x32\x32\x32\x32"
            "\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x00\x00\x39"
            "\x39\x39\x39\x39\x39\x00\x00\x00\x00\x24\x00\x00\x42\x4d\x5a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00"
            "\x28\x00\x00\x00\x04\x00\x00\x00\x01\x00\x00\xff\xff\x00\x01\x00\x18\x00\x00\x00",
            150)}) {
    // Either outcome passes, a decode or a runtime_error; any other exception type escapes the
    // loop and fails the test.
    try {
      lf::window::DecodeBmp(bytes);
    } catch (const std::runtime_error&) {
    }
  }
}

}  // namespace
