// Message boxes, the file-open dialog and the browse-for-folder dialog through the headless
// console, answered with queued answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox.h"

namespace {

using lf::testing::Answer;
using lf::testing::Call;
using lf::testing::Dialog;
using lf::testing::Done;
using lf::testing::Json;
using lf::testing::Quoted;
using lf::testing::RunConsoleCases;
using lf::testing::Sandbox;
using lf::testing::Set;
using lf::testing::WriteFile;

// The file-open dialog; `filters` is a JSON list.
std::string FileBox(const std::string& caption, const std::string& folder, const std::string& filters,
                    const std::string& defext) {
  // Builds the JSON line the console prints for a file dialog. caption, folder and defext are
  // escaped by Json, but filters goes in as it is, so callers pass a finished JSON list. The text
  // is always empty and the buttons are always ok and cancel.
  return R"({"event":"dialog","kind":"file","caption":)" + Json(caption) + R"(,"text":"","buttons":["ok","cancel"],)" +
         R"("folder":)" + Json(folder) + R"(,"filters":)" + filters + R"(,"defext":)" + Json(defext) + "}";
}
// Builds the same line for a folder dialog, whose caption and text are empty.
std::string FolderBox(const std::string& folder) {
  return R"({"event":"dialog","kind":"folder","caption":"","text":"","buttons":["ok","cancel"],"folder":)" +
         Json(folder) + "}";
}

TEST(Prompts, CaptionsButtonsAndAnswers) {
  // Queued answers are taken in order by the next dialog, and a dialog with no answer queued
  // writes true, as info and empty show. Kinds match only in lower case: Info and CONFIRM show
  // nothing and leave the queued cancel for the later confirm. The get line shows that r is still
  // unset (null) at that point.
  RunConsoleCases({
      {"prompt: the application title, one OK button",
       {Call("prompt", "\"Hello\"")},
       {Dialog("message", "lumenforge", "Hello", R"(["ok"])"), Done("prompt")}},
      {"each kind has its caption; OK writes true, Cancel false",
       {Answer("ok"), Call("prompt_adv", "\"a\",\"alert\",r"), Answer("cancel"),
        Call("prompt_adv", "\"b\",\"error\",r"), Call("prompt_adv", "\"c\",\"info\",r"), Answer("cancel"),
        Call("prompt_adv", "\"d\",\"confirm\",r"), Call("prompt_adv", "\"e\",\"empty\",r")},
       {Dialog("alert", "Warning", "a"), Set("r", "true"), Done("prompt_adv"),  //
        Dialog("error", "Error", "b"), Set("r", "false"), Done("prompt_adv"),   //
        Dialog("info", "Information", "c"), Set("r", "true"), Done("prompt_adv"), Dialog("confirm", "Confirm", "d"),
        Set("r", "false"), Done("prompt_adv"), Dialog("empty", "lumenforge", "e"), Set("r", "true"),
        Done("prompt_adv")}},
      {"a kind in other case shows nothing, writes nothing and leaves the queued answer",
       {Answer("cancel"), Call("prompt_adv", "\"x\",\"Info\",r"), Call("prompt_adv", "\"x\",\"CONFIRM\",r"),
        R"({"get":"r"})", Call("prompt_adv", "\"y\",\"confirm\",r")},
       {Done("prompt_adv"), Done("prompt_adv"), R"({"event":"value","name":"r","value":null})",
        Dialog("confirm", "Confirm", "y"), Set("r", "false"), Done("prompt_adv")}},
  });
}

// The dialogs are shown on files and folders that exist: a real file dialog takes nothing else.
TEST(BrowseFile, SettingsStayAndTheNameIsResolved) {
  Sandbox box;
  const std::string data = (box.Work() / "data").string();
  for (const char* file : {"a.txt", "notes.txt", "sub/b.jpg"}) WriteFile(box.Work() / "data" / file, "");
  // The filter list "Images|*.jpg;*.png|All|*.*" given below turns into this list: ';' between
  // patterns becomes a space, and *.* becomes *.
  const std::string filters = R"j(["Images (*.jpg *.png)","All (*)"])j";
  // Answers are resolved against browsefiledir: "notes" gains the default extension and becomes
  // data/notes.txt, and "sub/b.jpg" becomes data/sub/b.jpg. In the last case no answer is queued,
  // so nothing is typed and f gets the empty string.
  box.RunCases({
      {"no settings: the toolkit's defaults; an absolute name stays as typed",
       {Answer(data + "/a.txt"), Call("browsefile", "f")},
       {FileBox("", "", "[]", ""), Set("f", data + "/a.txt"), Done("browsefile")}},
      {"every setting shows, stays for the next showing, and Cancel clears the earlier choice",
       {Call("browsefile_filterlist", "\"Images|*.jpg;*.png|All|*.*\""), Call("browsefile_defext", "\"txt\""),
        Call("browsefiledir", Quoted(data)), Call("browsefiletitle", "\"Pick one\""), Answer("notes"),
        Call("browsefile", "f"), Answer("sub/b.jpg"), Call("browsefile", "f"), Answer("cancel"),
        Call("browsefile", "f")},
       {Done("browsefile_filterlist"), Done("browsefile_defext"), Done("browsefiledir"), Done("browsefiletitle"),
        FileBox("Pick one", data, filters, "txt"), Set("f", data + "/notes.txt"), Done("browsefile"),
        FileBox("Pick one", data, filters, "txt"), Set("f", data + "/sub/b.jpg"), Done("browsefile"),
        FileBox("Pick one", data, filters, "txt"), Set("f", ""), Done("browsefile")}},
      {"a description without patterns is left out; nothing typed cannot be opened",
       {Call("browsefile_filterlist", "\"Text|*.txt|Broken\""), Call("browsefile", "f")},
       {Done("browsefile_filterlist"), FileBox("", "", R"j(["Text (*.txt)"])j", ""), Set("f", ""), Done("browsefile")}},
  });
}

TEST(BrowseFolder, StartFolderAndTrailingSlash) {
  Sandbox box;
  const std::string work = box.Work().string();
  std::filesystem::create_directories(box.Work() / "data");
  // The answer "work/data/" is written without its trailing slash, while "/" is kept whole.
  // browsefolderdir with no answer queued writes its start folder, and the browsefolder after it
  // shows an empty folder, so the start folder is not kept between calls.
  box.RunCases({
      {"browsefolderdir selects the start folder; the answer loses its trailing slash",
       {Answer(work + "/data/"), Call("browsefolderdir", Quoted(work) + ",d"), Answer("/"), Call("browsefolder", "d")},
       {FolderBox(work), Set("d", work + "/data"), Done("browsefolderdir"), FolderBox(""), Set("d", "/"),
        Done("browsefolder")}},
      {"browsefolder after browsefolderdir opens with nothing selected; Cancel writes the empty string",
       {Call("browsefolderdir", Quoted(work) + ",d"), Answer("cancel"), Call("browsefolder", "d")},
       {FolderBox(work), Set("d", work), Done("browsefolderdir"), FolderBox(""), Set("d", ""), Done("browsefolder")}},
  });
}

}  // namespace
