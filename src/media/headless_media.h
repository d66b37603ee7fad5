#pragma once
// The players of the headless console: a model that keeps what the commands did (source,
// state, position, switches) and describes it on its view, so that the window model lists it.
// It decodes nothing: durations are 0 and the position moves only when a command sets it.
#include <functional>
#include <memory>

#include "media/media_backend.h"

namespace lf::media {

// `installed` answers whether a real player could be made on this machine.
std::unique_ptr<MediaBackend> MakeHeadlessMediaBackend(services::EmbeddedViews& views, std::function<bool()> installed);

}  // namespace lf::media
