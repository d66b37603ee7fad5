// Message boxes, the file-open dialog and the browse-for-folder dialog through the headless
// console, answered with queued answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"

namespace {

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out;
}

std::string Call(const std::string& word, const std::string& args = "") {
  return R"({"call":"lumenforge.)" + word + R"(","args":")" + Escaped(args) + "\"}";
}
std::string Answer(const std::string& answer) { return R"({"answer":[")" + Escaped(answer) + "\"]}"; }
std::string Done(const std::string& word) { return R"({"event":"done","call":"lumenforge.)" + word + "\"}"; }
std::string Set(const std::string& name, const std::string& value) {
  return R"({"event":"setvariable","name":")" + name + R"(","value":")" + Escaped(value) + "\"}";
}
std::string Box(const std::string& kind, const std::string& caption, const std::string& text,
                const std::string& buttons = R"(["ok","cancel"])") {
  return R"({"event":"dialog","kind":")" + kind + R"(","caption":")" + caption + R"(","text":")" + text +
         R"(","buttons":)" + buttons + "}";
}
std::string FileBox(const std::string& caption, const std::string& folder, const std::string& filters,
                    const std::string& defext) {
  return R"({"event":"dialog","kind":"file","caption":")" + caption + R"(","text":"","buttons":["ok","cancel"],)" +
         R"("folder":")" + folder + R"(","filters":)" + filters + R"(,"defext":")" + defext + "\"}";
}
std::string FolderBox(const std::string& folder) {
  return R"({"event":"dialog","kind":"folder","caption":"","text":"","buttons":["ok","cancel"],"folder":")" + folder +
         "\"}";
}

using Case = lf::testing::ConsoleCase;
void RunCases(const std::vector<Case>& cases) { lf::testing::RunConsoleCases(cases); }

TEST(Prompts, CaptionsButtonsAndAnswers) {
  RunCases({
      {"prompt: the application title, one OK button",
       {Call("prompt", "\"Hello\"")},
       {Box("message", "lumenforge", "Hello", R"(["ok"])"), Done("prompt")}},
      {"each kind has its caption; OK writes true, Cancel false",
       {Answer("ok"), Call("prompt_adv", "\"a\",\"alert\",r"), Answer("cancel"),
        Call("prompt_adv", "\"b\",\"error\",r"), Call("prompt_adv", "\"c\",\"info\",r"), Answer("cancel"),
        Call("prompt_adv", "\"d\",\"confirm\",r"), Call("prompt_adv", "\"e\",\"empty\",r")},
       {Box("alert", "Warning", "a"), Set("r", "true"), Done("prompt_adv"),  //
        Box("error", "Error", "b"), Set("r", "false"), Done("prompt_adv"),   //
        Box("info", "Information", "c"), Set("r", "true"), Done("prompt_adv"), Box("confirm", "Confirm", "d"),
        Set("r", "false"), Done("prompt_adv"), Box("empty", "lumenforge", "e"), Set("r", "true"), Done("prompt_adv")}},
      {"a kind in other case shows nothing, writes nothing and leaves the queued answer",
       {Answer("cancel"), Call("prompt_adv", "\"x\",\"Info\",r"), Call("prompt_adv", "\"x\",\"CONFIRM\",r"),
        R"({"get":"r"})", Call("prompt_adv", "\"y\",\"confirm\",r")},
       {Done("prompt_adv"), Done("prompt_adv"), R"({"event":"value","name":"r","value":null})",
        Box("confirm", "Confirm", "y"), Set("r", "false"), Done("prompt_adv")}},
  });
}

TEST(BrowseFile, SettingsStayAndTheNameIsResolved) {
  const std::string filters = R"j(["Images (*.jpg *.png)","All (*)"])j";
  RunCases({
      {"no settings: the toolkit's defaults; an absolute name stays as typed",
       {Answer("/srv/data/a.txt"), Call("browsefile", "f")},
       {FileBox("", "", "[]", ""), Set("f", "/srv/data/a.txt"), Done("browsefile")}},
      {"every setting shows, stays for the next showing, and Cancel clears the earlier choice",
       {Call("browsefile_filterlist", "\"Images|*.jpg;*.png|All|*.*\""), Call("browsefile_defext", "\"txt\""),
        Call("browsefiledir", "\"/srv/data\""), Call("browsefiletitle", "\"Pick one\""), Answer("notes"),
        Call("browsefile", "f"), Answer("sub/b.jpg"), Call("browsefile", "f"), Answer("cancel"),
        Call("browsefile", "f")},
       {Done("browsefile_filterlist"), Done("browsefile_defext"), Done("browsefiledir"), Done("browsefiletitle"),
        FileBox("Pick one", "/srv/data", filters, "txt"), Set("f", "/srv/data/notes.txt"), Done("browsefile"),
        FileBox("Pick one", "/srv/data", filters, "txt"), Set("f", "/srv/data/sub/b.jpg"), Done("browsefile"),
        FileBox("Pick one", "/srv/data", filters, "txt"), Set("f", ""), Done("browsefile")}},
      {"a description without patterns is left out; nothing typed cannot be opened",
       {Call("browsefile_filterlist", "\"Text|*.txt|Broken\""), Call("browsefile", "f")},
       {Done("browsefile_filterlist"), FileBox("", "", R"j(["Text (*.txt)"])j", ""), Set("f", ""), Done("browsefile")}},
  });
}

TEST(BrowseFolder, StartFolderAndTrailingSlash) {
  RunCases({
      {"browsefolderdir selects the start folder; the answer loses its trailing slash",
       {Answer("/srv/data/"), Call("browsefolderdir", "\"/srv\",d"), Answer("/"), Call("browsefolder", "d")},
       {FolderBox("/srv"), Set("d", "/srv/data"), Done("browsefolderdir"), FolderBox(""), Set("d", "/"),
        Done("browsefolder")}},
      {"browsefolder after browsefolderdir opens with nothing selected; Cancel writes the empty string",
       {Call("browsefolderdir", "\"/srv\",d"), Answer("cancel"), Call("browsefolder", "d")},
       {FolderBox("/srv"), Set("d", "/srv"), Done("browsefolderdir"), FolderBox(""), Set("d", ""),
        Done("browsefolder")}},
  });
}

}  // namespace
