// The player's embedded controls: widgets made from the allow-list in views over a widget, and
// reached by late binding; a PDF the test writes is shown by the PDF control.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "activex/container_file.h"
#include "activex/qt_controls.h"
#include "event_pump.h"
#include "services/qt_embedded_views.h"

namespace {

using lf::activex::Value;
using lf::qttest::PumpUntil;

// A one-page 200x200 PDF with a black square in its middle, cross-reference table and all.
std::string SquarePdf() {
  // PDF operators: set the fill colour to black, add a 100x100 rectangle at 50,50 and fill it,
  // which centres the square on the 200x200 page.
  const std::string content = "0 0 0 rg 50 50 100 100 re f\n";
  // Objects are numbered from 1 by their place here (catalog 1, pages 2, page 3, content 4), so
  // the "N 0 R" references depend on this order.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  std::string pdf = "%PDF-1.4\n";
  // Byte offset of each "N 0 obj" line, which the cross-reference table must give exactly.
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // Taken before the table is appended, because startxref points at the word "xref".
  const size_t xref = pdf.size();
  // The count includes the free entry 0 with generation 65535, so four objects give "0 5".
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // Each entry is exactly 20 bytes; the first object sits after the 9-byte "%PDF-1.4\n" header,
    // so its entry is "0000000009 00000 n \n".
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  // /Size matches the xref count, 5 for four objects.
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

class QtControls : public ::testing::Test {
 protected:
  // The window must be shown and exposed before the views get the movie widget and the factory is
  // built; a failed ASSERT here skips the test body.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    movie_.resize(400, 300);
    movie_.show();
    ASSERT_TRUE(PumpUntil([&] { return movie_.windowHandle() && movie_.windowHandle()->isExposed(); }, 5000));
    views_.SetMovieWidget(&movie_);
    factory_ = lf::activex::MakeQtControlFactory(views_);
  }
  // Every view lies at the origin of the movie widget, sized as the test asks.
  lf::services::ViewId View(int width, int height) {
    return views_.CreateView("control", "activex", {0, 0, width, height});
  }
  // Looks the member up by name and turns its value into text, so tests compare against strings
  // such as "True" or "2".
  std::string Text(lf::activex::Control& control, const std::string& name) {
    return lf::activex::ValueText(control.GetProperty(control.LookUp(name)));
  }

  // Members are destroyed in reverse order: factory_ first, then views_, then movie_, which the
  // views were given in SetUp.
  QTemporaryDir dir_;
  QWidget movie_;
  lf::services::QtEmbeddedViews views_;
  std::unique_ptr<lf::activex::ControlFactory> factory_;
};

TEST_F(QtControls, PdfFixtureIsShown) {
  const std::string path = dir_.filePath("square.pdf").toStdString();
  std::ofstream(path, std::ios::binary) << SquarePdf();
  const auto view = View(300, 300);
  auto pdf = factory_->CreateForDocument("QPdfView", path, view);
  // A page count of "1" is taken as the sign that the document has loaded.
  ASSERT_TRUE(PumpUntil([&] { return Text(*pdf, "pagecount") == "1"; }, 5000));
  EXPECT_EQ(pdf->DocumentPath(), path);
  // The square shows: some pixel of the view is dark.
  QWidget* container = views_.Container(view);
  ASSERT_NE(container, nullptr);
  // Rendering is asynchronous, so screenshots are polled; every other pixel is sampled and a grey
  // level below 40 counts as dark.
  const bool dark = PumpUntil(
      [&] {
        const QImage shot = container->grab().toImage();
        for (int y = 0; y < shot.height(); y += 2)
          for (int x = 0; x < shot.width(); x += 2)
            if (qGray(shot.pixel(x, y)) < 40) return true;
        return false;
      },
      5000);
  EXPECT_TRUE(dark);
}

TEST_F(QtControls, WebPageByDocumentAndByProperty) {
  const std::string first = dir_.filePath("one.html").toStdString();
  const std::string second = dir_.filePath("two.html").toStdString();
  std::ofstream(first) << "<html><head><title>One</title></head><body>1</body></html>";
  std::ofstream(second) << "<html><head><title>Two</title></head><body>2</body></html>";
  {
    // Scoped so the web control is destroyed before the final pump.
    auto web = factory_->CreateForDocument("QWebEngineView", first, View(200, 150));
    ASSERT_TRUE(PumpUntil([&] { return Text(*web, "title") == "One"; }, 15000));
    // Names are looked up in any case ("URL", "title"), as the calendar test also relies on.
    web->SetProperty(web->LookUp("URL"), "file://" + second);
    ASSERT_TRUE(PumpUntil([&] { return Text(*web, "title") == "Two"; }, 15000));
    // Going back must restore the first page's title.
    web->CallMethod(web->LookUp("back"), {});
    EXPECT_TRUE(PumpUntil([&] { return Text(*web, "title") == "One"; }, 15000));
  }
  // The view went before its own profile: nothing is left to complain at exit.
  PumpUntil([] { return false; }, 100);
}

TEST_F(QtControls, WidgetMembersByLateBinding) {
  auto calendar = factory_->Create("QCalendarWidget", View(250, 200));
  // Dates pass as text in year-month-day form.
  calendar->SetProperty(calendar->LookUp("SELECTEDDATE"), std::string("2026-12-13"));
  EXPECT_EQ(Text(*calendar, "selectedDate"), "2026-12-13");
  // Integers go in as int64_t; booleans read back as "True" or "False".
  calendar->CallMethod(calendar->LookUp("setCurrentPage"), {int64_t{2027}, int64_t{3}});
  EXPECT_EQ(Text(*calendar, "gridVisible"), "False");

  auto button = factory_->Create("QToolButton", View(80, 30));
  button->SetProperty(button->LookUp("text"), std::string("Go"));
  button->CallMethod(button->LookUp("click"), {});
  EXPECT_EQ(Text(*button, "checked"), "True");
  EXPECT_EQ(Text(*button, "text"), "Go");
  // Members outside what late binding exposes throw on lookup.
  EXPECT_THROW(button->LookUp("deleteLater"), std::runtime_error);

  // Enumerations take their key names.
  auto line = factory_->Create("QLineEdit", View(80, 30));
  // An enumeration is set by key name and reads back as its number, 2 for Password.
  line->SetProperty(line->LookUp("echoMode"), std::string("Password"));
  EXPECT_EQ(Text(*line, "echomode"), "2");
  // Here the property is named directly instead of through LookUp; an unknown key throws.
  EXPECT_THROW(line->SetProperty("echoMode", std::string("Nonsense")), std::runtime_error);

  // State survives a round through the container file's values.
  line->SetProperty("text", std::string("kept"));
  auto copy = factory_->Create("QLineEdit", View(80, 30));
  // State() and Restore carry the text from one control to a fresh one.
  copy->Restore(line->State());
  EXPECT_EQ(Text(*copy, "text"), "kept");
}

TEST_F(QtControls, NoPointerIsMadeFromAMovieValue) {
  auto tabs = factory_->Create("QTabWidget", View(100, 100));
  // An empty value, a string and an integer zero must each be refused where a widget pointer is
  // wanted, while an index argument is accepted.
  for (const Value& value : {Value{}, Value{std::string("x")}, Value{int64_t{0}}})
    EXPECT_THROW(tabs->CallMethod(tabs->LookUp("setCurrentWidget"), {value}), std::runtime_error);
  tabs->CallMethod(tabs->LookUp("setCurrentIndex"), {int64_t{0}});
}

// A control fills the rectangle it is given, whatever size its widget would choose.
TEST_F(QtControls, ControlsFillTheirRectangle) {
  struct Case {
    const char* className;
    int width, height;
  };
  const Case cases[] = {
      {"QPushButton", 150, 40}, {"QPushButton", 40, 8}, {"QLineEdit", 150, 60}, {"QCheckBox", 90, 50}};
  for (const Case& c : cases) {
    const auto view = View(c.width, c.height);
    auto control = factory_->Create(c.className, view);
    QWidget* container = views_.Container(view);
    ASSERT_NE(container, nullptr);
    const auto children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // The control's widget is the container's only direct child.
    ASSERT_EQ(children.size(), 1) << c.className;
    const auto shown = [&] {
      const QRect r = children[0]->geometry();
      return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
             std::to_string(r.y());
    };
    const std::string wanted = std::to_string(c.width) + "x" + std::to_string(c.height) + "+0+0";
    // The pump's result is ignored; the EXPECT below reports the final geometry, e.g. "40x8+0+0".
    PumpUntil([&] { return shown() == wanted; }, 5000);
    EXPECT_EQ(shown(), wanted) << c.className;
  }
}

TEST_F(QtControls, OnlyTheAllowList) {
  // Neither a class outside the allow-list nor the plain widget class can be created.
  EXPECT_THROW(factory_->Create("QProcess", View(10, 10)), std::runtime_error);
  EXPECT_THROW(factory_->Create("QWidget", View(10, 10)), std::runtime_error);
}

}  // namespace
