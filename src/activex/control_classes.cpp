/*
 * Holds the allow-list table and the two lookups over it. ClassNamed turns a movie's class name or
 * alias into the table's own class name, ignoring case. ClassForDocument picks a class from a
 * file's MIME type. AllowedClasses builds its table once, on its first call, and returns the same
 * reference after that, so factories that copy or keep it all see one list.
 */
#include "activex/control_classes.h"

#include <QMimeDatabase>

#include "platform/ascii.h"

namespace lf::activex {

const std::vector<ControlClass>& AllowedClasses() {
  // A function-local static is initialised once, on first use, and the language makes that
  // start-up thread-safe.
  static const std::vector<ControlClass> kClasses = {
      {"QWebEngineView", {"Shell.Explorer", "Shell.Explorer.1", "Shell.Explorer.2"}, "a web view"},
      {"QVideoWidget",
       {"WMPlayer.OCX", "WMPlayer.OCX.7", "MediaPlayer.MediaPlayer", "MediaPlayer.MediaPlayer.1"},
       "a video widget with its media player"},
      {"QPdfView",
       {"AcroPDF.PDF", "AcroPDF.PDF.1", "PDF.PdfCtrl", "PDF.PdfCtrl.5", "PDF.PdfCtrl.6"},
       "a PDF view with its document"},
      {"QCalendarWidget", {"MSCAL.Calendar", "MSCAL.Calendar.7"}, "a calendar"},
      {"QPushButton", {"Forms.CommandButton.1"}, "a push button"},
      {"QToolButton", {"Forms.ToggleButton.1"}, "a checkable button"},
      {"QLineEdit", {"Forms.TextBox.1"}, "a line edit"},
      {"QLabel", {"Forms.Label.1", "Forms.Image.1"}, "a label"},
      {"QCheckBox", {"Forms.CheckBox.1"}, "a check box"},
      {"QRadioButton", {"Forms.OptionButton.1"}, "a radio button"},
      {"QComboBox", {"Forms.ComboBox.1"}, "a combo box"},
      {"QListWidget", {"Forms.ListBox.1"}, "a list"},
      {"QScrollBar", {"Forms.ScrollBar.1"}, "a scroll bar"},
      {"QSpinBox", {"Forms.SpinButton.1"}, "a spin box"},
      {"QGroupBox", {"Forms.Frame.1"}, "a group box"},
      {"QTabBar", {"Forms.TabStrip.1"}, "a tab bar"},
      {"QTabWidget", {"Forms.MultiPage.1"}, "a tab widget"},
  };
  return kClasses;
}

// Entries are tried in table order, and each entry's class name before its aliases; the first hit
// wins. The result is the table's own spelling, not the caller's: "shell.explorer.2" gives
// "QWebEngineView".
std::optional<std::string> ClassNamed(const std::string& name, const std::vector<ControlClass>& classes) {
  for (const ControlClass& c : classes) {
    if (platform::AsciiEqualNoCase(name, c.name)) return std::string(c.name);
    for (std::string_view alias : c.aliases)
      if (platform::AsciiEqualNoCase(name, alias)) return std::string(c.name);
  }
  return std::nullopt;
}

std::string MimeTypeOf(const std::string& path) {
  // This is the same QMimeDatabase lookup that ClassForDocument makes, so the name it returns is
  // the type that function decided on.
  return QMimeDatabase().mimeTypeForFile(QString::fromStdString(path)).name().toStdString();
}

std::optional<std::string> ClassForDocument(const std::string& path) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
  // inherits() follows the MIME subclass hierarchy, so a type declared as a subtype of PDF or HTML
  // is taken too.
  if (type.inherits("application/pdf")) return "QPdfView";
  if (type.inherits("text/html") || type.inherits("application/xhtml+xml")) return "QWebEngineView";
  const QString name = type.name();
  // Audio goes to the video widget as well, because that control's media player also plays sound.
  if (name.startsWith("video/") || name.startsWith("audio/")) return "QVideoWidget";
  return std::nullopt;
}

}  // namespace lf::activex
