#pragma once
// SIGTERM and SIGINT ask the program to end the way closing it does, so that the movie's stored
// data is written out. A box open at the time (a start-up error, a command's dialog) is closed
// first: a modal loop must never make the program deaf to them.
#include <functional>

class QApplication;

namespace lf::app {

void EndOnQuitSignals(QApplication& app);

// What a quit signal does once the main window exists (instead of leaving the event loop).
void SetQuitAction(std::function<void()> action);

// True once a quit signal came: start-up stops after the box the signal closed.
bool QuitAsked();

}  // namespace lf::app
