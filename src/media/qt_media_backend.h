#pragma once
// The media players on Qt Multimedia: a QMediaPlayer with its sound output, a QtVideoView in
// the picture view and a controller bar (under the picture, or in a panel view of its own).
#include <memory>

#include "media/media_backend.h"

namespace lf::services {
class QtEmbeddedViews;
}

namespace lf::media {

std::unique_ptr<MediaBackend> MakeQtMediaBackend(services::QtEmbeddedViews& views);

}  // namespace lf::media
