// Calls into the page fail with what went wrong: only a missing variable is the
// variable error; a page that does not answer in time or a call that fails says so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "player/qt_page_channel.h"
#include "services/player_control.h"

namespace {

using lf::player::PageChannel;
using lf::services::VariableError;

// The message a call fails with; "" when it succeeds.
std::string FailureOf(PageChannel& channel, const QString& script) {
  try {
    channel.Call(script);
    return "";
  } catch (const VariableError&) {
    return "variable error";
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(PageChannel, CallsFailWithTheirOwnReasonNotTheVariableError) {
  QWebEngineProfile profile;
  PageChannel channel(&profile, nullptr);
  bool loaded = false;
  QObject::connect(channel.Page(), &QWebEnginePage::loadFinished, [&loaded] { loaded = true; });
  channel.Load(QUrl("data:text/html,<p>page</p>"));
  QElapsedTimer timer;
  timer.start();
  while (!loaded && timer.elapsed() < 15000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(loaded);

  EXPECT_EQ(channel.Call(R"(JSON.stringify({ok: true, v: 42}))").toInt(), 42);
  EXPECT_EQ(FailureOf(channel, R"(JSON.stringify({ok: false, e: "TypeError: boom"}))"),
            "The player could not carry out the call: TypeError: boom");
  EXPECT_EQ(FailureOf(channel, "'not an answer'"), "The player gave an answer that cannot be read");
  channel.SetCallTimeout(100);
  const QString busy = R"((() => { const end = Date.now() + 500; while (Date.now() < end); return "{}"; })())";
  EXPECT_EQ(FailureOf(channel, busy), "The player did not answer within 0.1 seconds");
  // The late answer arrives after the call gave up; nothing may use the finished call.
  timer.restart();
  while (timer.elapsed() < 700) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace
