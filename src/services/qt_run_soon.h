#pragma once
// Runs a callback on the next turn of the event loop, from a timer event.
//
// A zero-delay QTimer::singleShot or a queued call runs its callback from Qt's posted events.
// A wait for the page started there (a variable written into the movie, a command's answer)
// can miss the browser engine's work for the whole wait: measured on a movie that loads and
// unloads a level sixty times, up to twelve waits of 5 s each. Started from a timer event, none.
#include <QObject>
#include <QTimer>
#include <functional>

namespace lf::services {

inline void RunSoon(QObject* context, std::function<void()> callback) {
  auto* timer = new QTimer(context);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, context, [timer, callback = std::move(callback)] {
    timer->deleteLater();
    callback();
  });
  timer->start(0);
}

}  // namespace lf::services
