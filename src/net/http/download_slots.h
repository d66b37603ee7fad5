#pragma once
// The ten download slots ("http_open" ... "http_close"). Each open slot runs at most one transfer,
// into a file or into memory, and keeps a progress text "received,total" that the movie reads
// with "http_progress". A slot's text outlives the slot; a reopened slot's old transfer goes on
// silently and is freed when it ends.
#include <array>
#include <list>
#include <memory>
#include <string>

#include "net/download_file.h"
#include "net/transfer.h"
#include "services/event_loop.h"

namespace lf::net::http {

inline constexpr int kSlotCount = 10;
// A transfer into memory ends as failed beyond this size.
inline constexpr size_t kMemoryTransferLimit = 16u << 20;

struct SlotRequest {
  std::string url, user, password;
  std::string path;  // native; only for a transfer into a file
  bool toMemory = false;
};

class DownloadSlots {
 public:
  DownloadSlots(TransferDriver& driver, services::EventLoop& loop);
  ~DownloadSlots();

  // Slot numbers are 1 to 10; anything else throws std::runtime_error.
  static void CheckSlot(int slot);

  void Open(int slot, const std::string& agent);
  bool IsOpen(int slot) const;
  // Ignored while the slot's transfer runs. Throws when the slot is not open.
  void Get(int slot, const SlotRequest& request);
  void Abort(int slot);
  void Close(int slot);
  const std::string& ProgressText(int slot) const;
  // Transfers of reopened slots still running.
  size_t Retired() const { return retired_.size(); }
  // What the last transfer into memory of the slot received.
  const std::string& Received(int slot) const;

 private:
  struct Slot;
  void Finish(Slot& slot, const TransferResult& result);
  void StopTransfer(Slot& slot);

  TransferDriver& driver_;
  services::EventLoop& loop_;
  std::array<std::unique_ptr<Slot>, kSlotCount> slots_;
  std::array<std::string, kSlotCount> texts_;
  std::list<std::unique_ptr<Slot>> retired_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lf::net::http
