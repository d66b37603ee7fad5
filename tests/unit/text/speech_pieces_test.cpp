// lumenforge.say with a long text and no sound server fails as soon as a short one would: the
// text goes to the engine in pieces, and the first piece already fails.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "system/text/speech.h"

namespace lf::system::text {
namespace {

TEST(SayLongText, WithoutASoundServerFailsAsAShortTextDoes) {
  const char* before = std::getenv("PULSE_SERVER");
  const std::string saved = before ? before : "";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);  // no sound server, whatever runs here
  static int argc = 1;
  static char name[] = "speech_pieces_test";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  std::string text;
  while (text.size() < (1u << 20)) text += "This sentence is one of very many in a long text. ";
  std::string error;
  try {
    Say(text);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  if (before) {
    ::setenv("PULSE_SERVER", saved.c_str(), 1);
  } else {
    ::unsetenv("PULSE_SERVER");
  }
  EXPECT_EQ(error.rfind("Speech failed: ", 0), 0u) << error;
}

}  // namespace
}  // namespace lf::system::text
