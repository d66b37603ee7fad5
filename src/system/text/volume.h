#pragma once
// Wave volume and balance. The movie sees a volume of 0 to 127 and a balance of 0 (full right)
// to 100 (full left); the device holds two channels of 0 to 65535. Each command reads both back
// from the device first, so a change made elsewhere is kept.
#include <memory>
#include <optional>

namespace lf::system::text {

struct ChannelVolumes {
  int left = 0;   // 0 to 65535
  int right = 0;  // 0 to 65535
  bool operator==(const ChannelVolumes&) const = default;
};

// The wave output's mixer. Without a device that has volume control, Read gives nothing.
class WaveMixer {
 public:
  virtual ~WaveMixer() = default;
  virtual std::optional<ChannelVolumes> Read() = 0;
  virtual void Write(ChannelVolumes volumes) = 0;
};

// The system's mixer (ALSA's default control, the first element with playback volume).
std::unique_ptr<WaveMixer> OpenSystemMixer();

class WaveVolume {
 public:
  explicit WaveVolume(WaveMixer& mixer) : mixer_(mixer) {}

  // The low byte of `volume` (0 to 127 is useful), keeping the balance.
  void SetVolume(int volume);
  // The low seven bits of `balance` (0 to 100 is useful), keeping the volume.
  void SetBalance(int balance);
  // Both channels as given, each held to 0 to 65535.
  void SetChannels(int left, int right);

  // What the volume and balance give on the device: each channel is a multiple of 512,
  // held to 0 to 65535 (volumes over 127 would need 65536 and more).
  static ChannelVolumes Channels(int volume, int balance);

 private:
  bool Refresh();

  WaveMixer& mixer_;
  int volume_ = 0;
  int balance_ = 50;
};

}  // namespace lf::system::text
