#include "system/text/speech.h"

#include <QEventLoop>
#include <QTextToSpeech>
#include <QTimer>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "system/text/text_family.h"

namespace lf::system::text {

namespace {

constexpr const char* kEngine = "flite";
// An engine that has not started speaking by then never will.
constexpr int kStartTimeoutMs = 10000;

[[noreturn]] void ThrowSpeechError(const QTextToSpeech& speech) {
  const QString reason = speech.errorString();
  throw std::runtime_error("Speech failed: " + (reason.isEmpty() ? std::string("the speech engine reported an error")
                                                                 : reason.toStdString()));
}

}  // namespace

void Say(const std::string& text) {
  if (!QTextToSpeech::availableEngines().contains(kEngine))
    throw std::runtime_error("Speech failed: the flite speech engine is not installed");
  QTextToSpeech speech(kEngine);
  if (speech.state() == QTextToSpeech::Error) ThrowSpeechError(speech);
  const QString words = QString::fromStdString(text);
  if (words.trimmed().isEmpty()) return;

  // Speaking runs on the engine's own thread; its state changes arrive through the event loop,
  // which runs here without user input until speaking ends.
  QEventLoop wait;
  bool started = false;
  QObject::connect(&speech, &QTextToSpeech::stateChanged, &wait, [&](QTextToSpeech::State state) {
    if (state == QTextToSpeech::Speaking) started = true;
    if (state == QTextToSpeech::Ready || state == QTextToSpeech::Error) wait.quit();
  });
  QTimer::singleShot(kStartTimeoutMs, &wait, [&] {
    if (!started) wait.quit();
  });
  speech.say(words);
  if (speech.state() != QTextToSpeech::Error) wait.exec(QEventLoop::ExcludeUserInputEvents);
  if (speech.state() == QTextToSpeech::Error) ThrowSpeechError(speech);
  if (!started) throw std::runtime_error("Speech failed: the speech engine did not start speaking");
}

void RegisterSpeechCommands(bridge::CommandTable& table) {
  table.Register(bridge::kTextFamily, "say", [](bridge::CommandContext& ctx) { Say(ctx.Value(1)); });
}

}  // namespace lf::system::text
