// lumenforge.say through the console: it returns when speaking has ended, and without a sound
// server it reports the speech system's error.
#include <gtest/gtest.h>

#include <chrono>

#include "unit/text/null_sink.h"

namespace {

using namespace lf::testing;

// The console's events, without what Qt's audio back end writes to stderr.
std::vector<std::string> Events(const std::vector<std::string>& lines) {
  std::vector<std::string> events;
  for (const auto& line : lines)
    if (line.rfind("{", 0) == 0) events.push_back(line);
  return events;
}

TEST(Say, SpeaksIntoANullSinkAndWaitsForTheEnd) {
  Sandbox box;
  NullSink sink(box);
  if (!sink.Running()) GTEST_SKIP() << "pulseaudio could not start here";
  const std::string args = R"("Good morning. This sentence takes a moment to say.")";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Events(box.Run({Call("say", args), Call("say", R"("")")})),
            (std::vector<std::string>{Done("say"), Done("say")}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
}

TEST(Say, WithoutASoundServerReportsTheError) {
  Sandbox box;
  // The reason is the audio back end's own ("No audio device available", ...).
  const std::vector<std::string> events = Events(box.Run({Call("say", R"("hello")")}));
  ASSERT_EQ(events.size(), 2u);
  const std::string errorStart = Error("say", R"("hello")", Lux("Speech failed: "));
  const std::string prefix = errorStart.substr(0, errorStart.find(R"(\r\rPress)"));
  EXPECT_EQ(events[0].substr(0, prefix.size()), prefix);
  EXPECT_GT(events[0].size(), errorStart.size()) << "the reason is missing";
  EXPECT_EQ(events[1], Done("say"));
}

}  // namespace
