// The player's main window as the movie's commands change it: status bars take their height from
// the player's area, and percent placement works in what is left.
#include <gtest/gtest.h>

#include <QStatusBar>
#include <QWindow>
#include <string>

#include "app/qt_main_window.h"
#include "event_pump.h"
#include "player/qt_ruffle_player.h"

namespace {

using lf::qttest::PumpUntil;

// Renders a rectangle as WxH+X+Y so that geometries compare as strings and show readably when a
// check fails.
std::string Shown(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
         std::to_string(r.y());
}

TEST(MainWindowLayout, StatusBarsTakeTheirHeightFromThePlayersArea) {
  lf::app::MainWindow window(QString(LF_BINARY_DIR) + "/runtime/ruffle");
  window.show();
  // Layout sizes only mean something once the window is really exposed, so the test waits for that
  // first.
  ASSERT_TRUE(PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5000));
  QWidget* panel = window.findChild<QWidget*>("PlayerPanel");
  QWidget* player = window.Player().Widget();
  ASSERT_NE(panel, nullptr);
  const QSize windowSize = window.size(), panelSize = panel->size();
  ASSERT_EQ(Shown(player->geometry()), Shown(panel->rect())) << "the player fills the panel to begin with";

  auto& bridge = window.CommandBridge();
  // Two statusbar commands create two bars. The ActiveX control is placed at left, top, 100
  // percent by 100 percent, so it should fill exactly the player's area.
  bridge.OnCommand("lumenforge.statusbar", "");
  bridge.OnCommand("lumenforge.statusbar", "");
  bridge.OnCommand("lumenforge.statusbartext", "\"second\"");
  bridge.OnCommand("lumenforge.activexinsert_per", "\"l\",\"t\",\"100\",\"100\",\"Forms.CommandButton.1\"");
  const auto bars = panel->findChildren<QStatusBar*>("StatusBar");
  ASSERT_EQ(bars.size(), 2);
  // Waits for the second bar to show, so that the layout has settled before geometry is read; the
  // outcome of the wait is not checked.
  PumpUntil([&] { return bars[1]->isVisible(); }, 5000);

  EXPECT_EQ(window.size(), windowSize) << "the window keeps its size";
  EXPECT_EQ(panel->size(), panelSize) << "the panel keeps its size";
  const QRect oldest = bars[0]->geometry(), newest = bars[1]->geometry();
  EXPECT_GT(oldest.height(), 0);
  // The first bar's top is the panel height minus the bar's height, at full panel width.
  EXPECT_EQ(Shown(oldest), Shown(QRect(0, panelSize.height() - oldest.height(), panelSize.width(), oldest.height())))
      << "the first bar lies along the bottom of the panel";
  EXPECT_EQ(Shown(newest), Shown(QRect(0, oldest.top() - newest.height(), panelSize.width(), newest.height())))
      << "the second bar lies on the first";
  // The player keeps the top of the panel down to the top of the newest bar.
  EXPECT_EQ(Shown(player->geometry()), Shown(QRect(0, 0, panelSize.width(), newest.top())))
      << "the player's area ends at the bars";
  QWidget* control = player->findChild<QWidget*>("activex:control");
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(Shown(control->geometry()), Shown(QRect(QPoint(0, 0), player->size())))
      << "100 percent is the player's area, not the panel";
}

}  // namespace
