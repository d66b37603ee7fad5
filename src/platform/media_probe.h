#pragma once
// Whether Qt Multimedia has a backend it can load. Qt 6.4 ends the process when it has none, so
// this is asked before anything of Qt Multimedia is touched, and answers from the plugin files.
#include <string>

namespace lf::platform {

// The backend Qt Multimedia would load: QT_MEDIA_BACKEND when set, otherwise "gstreamer" when
// its plugin is there, otherwise any other that is. Empty when none can be loaded.
std::string LoadableMediaBackend();

// Makes Qt Multimedia load the backend above (GStreamer when there is a choice) and answers
// whether there is one. Call before the first player is made.
bool PrepareMediaBackend();

}  // namespace lf::platform
