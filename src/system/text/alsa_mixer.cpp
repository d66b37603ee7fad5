// The system's wave volume through ALSA's mixer API: the default control device (PulseAudio or
// PipeWire through the pulse plugin on most desktops, the sound card otherwise), opened afresh
// for every read and write so that it follows the device the user has chosen meanwhile.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "system/text/volume.h"

namespace lf::system::text {

namespace {

constexpr double kChannelMax = 65535.0;

// ALSA reports a missing device on stderr; here it only means there is no volume to set.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaErrors() {
  static const bool silenced = [] {
    snd_lib_error_set_handler(IgnoreAlsaError);
    return true;
  }();
  (void)silenced;
}

class MixerHandle {
 public:
  MixerHandle() {
    SilenceAlsaErrors();
    if (snd_mixer_open(&mixer_, 0) < 0) {
      mixer_ = nullptr;
      return;
    }
    if (snd_mixer_attach(mixer_, "default") < 0 || snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer_) < 0) {
      snd_mixer_close(mixer_);
      mixer_ = nullptr;
    }
  }
  ~MixerHandle() {
    if (mixer_) snd_mixer_close(mixer_);
  }
  MixerHandle(const MixerHandle&) = delete;
  MixerHandle& operator=(const MixerHandle&) = delete;

  // "Master" or "PCM" when there is one, else the first element with a playback volume.
  snd_mixer_elem_t* PlaybackElement() const {
    if (!mixer_) return nullptr;
    snd_mixer_elem_t* first = nullptr;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
      if (!snd_mixer_selem_is_active(e) || !snd_mixer_selem_has_playback_volume(e)) continue;
      const std::string_view name = snd_mixer_selem_get_name(e);
      if (name == "Master" || name == "PCM") return e;
      if (!first) first = e;
    }
    return first;
  }

 private:
  snd_mixer_t* mixer_ = nullptr;
};

class AlsaMixer : public WaveMixer {
 public:
  std::optional<ChannelVolumes> Read() override {
    MixerHandle handle;
    snd_mixer_elem_t* element = handle.PlaybackElement();
    if (!element) return std::nullopt;
    const bool mono = snd_mixer_selem_is_playback_mono(element);
    const int left = ReadChannel(element, SND_MIXER_SCHN_FRONT_LEFT);
    const int right = mono ? left : ReadChannel(element, SND_MIXER_SCHN_FRONT_RIGHT);
    return ChannelVolumes{left, right};
  }

  void Write(ChannelVolumes volumes) override {
    MixerHandle handle;
    snd_mixer_elem_t* element = handle.PlaybackElement();
    if (!element) return;
    long min = 0, max = 0;
    snd_mixer_selem_get_playback_volume_range(element, &min, &max);
    auto raw = [&](int value) { return min + std::lround((max - min) * (value / kChannelMax)); };
    if (snd_mixer_selem_is_playback_mono(element)) {
      snd_mixer_selem_set_playback_volume_all(element, raw(std::max(volumes.left, volumes.right)));
      return;
    }
    snd_mixer_selem_set_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, raw(volumes.left));
    snd_mixer_selem_set_playback_volume(element, SND_MIXER_SCHN_FRONT_RIGHT, raw(volumes.right));
  }

 private:
  static int ReadChannel(snd_mixer_elem_t* element, snd_mixer_selem_channel_id_t channel) {
    long min = 0, max = 0, value = 0;
    snd_mixer_selem_get_playback_volume_range(element, &min, &max);
    if (max <= min || snd_mixer_selem_get_playback_volume(element, channel, &value) < 0) return 0;
    return static_cast<int>(std::lround((value - min) * kChannelMax / (max - min)));
  }
};

}  // namespace

std::unique_ptr<WaveMixer> OpenSystemMixer() { return std::make_unique<AlsaMixer>(); }

}  // namespace lf::system::text
