/*
 * Maps the movie's volume and balance onto the mixer's two channels and back. It registers the
 * three wave commands on a WaveVolume held by reference, so that WaveVolume must outlive the
 * table's commands.
 */
#include "system/text/volume.h"

#include <algorithm>
#include <cmath>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "system/text/text_family.h"

namespace lf::system::text {

namespace {

constexpr int kStep = 512;
constexpr int kChannelMax = 65535;

// Half-way cases go to the even neighbour.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

int HeldChannel(long long value) { return static_cast<int>(std::clamp<long long>(value, 0, kChannelMax)); }

}  // namespace

ChannelVolumes WaveVolume::Channels(int volume, int balance) {
  // Each side's share is rounded to whole steps of 512. Volume 100 with balance 50 gives 50 × 512
  // = 25600 per channel. Volume 255 with balance 100 gives 130560 on the left, held to 65535.
  const long long left = RoundEven(volume * balance / 100.0) * static_cast<long long>(kStep);
  const long long right = RoundEven(volume * (100 - balance) / 100.0) * static_cast<long long>(kStep);
  return {HeldChannel(left), HeldChannel(right)};
}

bool WaveVolume::Refresh() {
  const std::optional<ChannelVolumes> now = mixer_.Read();
  if (!now) return false;
  const int sum = now->left + now->right;
  // This is the inverse of Channels: 25600 and 25600 give volume 51200 / 512 = 100 and balance 50.
  // Silent channels keep the last balance.
  volume_ = sum / kStep;
  if (sum > 0) balance_ = RoundEven(now->left * 100.0 / sum);
  return true;
}

void WaveVolume::SetVolume(int volume) {
  if (!Refresh()) return;
  volume_ = volume & 0xFF;
  mixer_.Write(Channels(volume_, balance_));
}

void WaveVolume::SetBalance(int balance) {
  if (!Refresh()) return;
  balance_ = balance & 0x7F;
  mixer_.Write(Channels(volume_, balance_));
}

void WaveVolume::SetChannels(int left, int right) {
  // Read only checks that a device with volume control exists.
  if (!mixer_.Read()) return;
  mixer_.Write({HeldChannel(left), HeldChannel(right)});
}

void RegisterVolumeCommands(bridge::CommandTable& table, WaveVolume& volume) {
  using bridge::CommandContext;
  const auto family = bridge::kTextFamily;
  table.Register(family, "setwavevolume", [&volume](CommandContext& ctx) { volume.SetVolume(ctx.StrictInt(1)); });
  table.Register(family, "setwavebalance", [&volume](CommandContext& ctx) { volume.SetBalance(ctx.StrictInt(1)); });
  table.Register(family, "setwavevolume_adv", [&volume](CommandContext& ctx) {
    // left is read into a variable first, so the two StrictInt calls run in a fixed order.
    const int left = ctx.StrictInt(1);
    volume.SetChannels(left, ctx.StrictInt(2));
  });
}

}  // namespace lf::system::text
