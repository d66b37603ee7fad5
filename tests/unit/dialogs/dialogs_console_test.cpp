// Message boxes, the file-open dialog and the browse-for-folder dialog through the headless
// console, answered with queued answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"

namespace {

using lf::testing::Answer;
using lf::testing::Call;
using lf::testing::Dialog;
using lf::testing::Done;
using lf::testing::Json;
using lf::testing::RunConsoleCases;
using lf::testing::Set;

// The file-open dialog; `filters` is a JSON list.
std::string FileBox(const std::string& caption, const std::string& folder, const std::string& filters,
                    const std::string& defext) {
  return R"({"event":"dialog","kind":"file","caption":)" + Json(caption) + R"(,"text":"","buttons":["ok","cancel"],)" +
         R"("folder":)" + Json(folder) + R"(,"filters":)" + filters + R"(,"defext":)" + Json(defext) + "}";
}
std::string FolderBox(const std::string& folder) {
  return R"({"event":"dialog","kind":"folder","caption":"","text":"","buttons":["ok","cancel"],"folder":)" +
         Json(folder) + "}";
}

TEST(Prompts, CaptionsButtonsAndAnswers) {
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

TEST(BrowseFile, SettingsStayAndTheNameIsResolved) {
  const std::string filters = R"j(["Images (*.jpg *.png)","All (*)"])j";
  RunConsoleCases({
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
  RunConsoleCases({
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
