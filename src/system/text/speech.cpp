#include "system/text/speech.h"

#include <QEventLoop>
#include <QTextToSpeech>
#include <QTimer>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "system/text/text_family.h"

namespace lf::system::text {

namespace {

constexpr const char* kEngine = "flite";
// An engine that has not started speaking by then never will.
constexpr int kStartTimeoutMs = 10000;

// Text is handed to the engine in pieces of this many characters at the most.
constexpr qsizetype kPieceLength = 400;

[[noreturn]] void ThrowSpeechError(const QTextToSpeech& speech) {
  const QString reason = speech.errorString();
  throw std::runtime_error("Speech failed: " + (reason.isEmpty() ? std::string("the speech engine reported an error")
                                                                 : reason.toStdString()));
}

// Pieces of at most kPieceLength characters, cut after a sentence where one ends in reach, else
// after a word, else anywhere. The engine's work grows faster than the length of what it is given
// at once, and a piece fails as soon as the whole would (no sound server, say).
std::vector<QString> SpeechPieces(const QString& words) {
  std::vector<QString> pieces;
  qsizetype at = 0;
  while (at < words.size()) {
    qsizetype end = std::min(words.size(), at + kPieceLength);
    if (end < words.size()) {
      const QString window = words.mid(at, end - at);
      qsizetype cut = -1;
      for (const QChar stop : {QChar('.'), QChar('!'), QChar('?'), QChar('\n')})
        cut = std::max(cut, window.lastIndexOf(stop));
      if (cut < 0) cut = window.lastIndexOf(QChar(' '));
      if (cut >= 0) end = at + cut + 1;
    }
    pieces.push_back(words.mid(at, end - at));
    at = end;
  }
  return pieces;
}

void SayPiece(QTextToSpeech& speech, const QString& words) {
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

}  // namespace

void Say(const std::string& text) {
  if (!QTextToSpeech::availableEngines().contains(kEngine))
    throw std::runtime_error("Speech failed: the flite speech engine is not installed");
  QTextToSpeech speech(kEngine);
  if (speech.state() == QTextToSpeech::Error) ThrowSpeechError(speech);
  const QString words = QString::fromStdString(text);
  if (words.trimmed().isEmpty()) return;
  for (const QString& piece : SpeechPieces(words)) {
    if (!piece.trimmed().isEmpty()) SayPiece(speech, piece);
  }
}

void RegisterSpeechCommands(bridge::CommandTable& table) {
  table.Register(bridge::kTextFamily, "say", [](bridge::CommandContext& ctx) { Say(ctx.Value(1)); });
}

}  // namespace lf::system::text
