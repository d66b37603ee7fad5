/*
 * Manages ten numbered HTTP download slots. Each slot is a heap Slot that holds the state of its
 * current transfer. Get starts a transfer whose callbacks write into the Slot through a raw
 * pointer and update that slot number's progress text. Reopening a slot while its transfer runs
 * moves the old Slot into retired_. There it keeps running until Finish schedules its removal. The
 * progress texts are kept apart from the slots, so Close leaves them readable.
 */
#include "net/http/download_slots.h"

#include <stdexcept>

#include "net/http/downloads.h"

namespace lf::net::http {

// A total of 0 means no length was announced. retired marks a Slot that has been moved out of
// slots_ by Open.
struct DownloadSlots::Slot {
  int number = 0;
  std::string agent;
  TransferId transfer = 0;
  bool retired = false;
  long long total = 0, received = 0;
  std::unique_ptr<DownloadFile> file;
  bool toMemory = false;
  std::string memory;
};

DownloadSlots::DownloadSlots(TransferDriver& driver, services::EventLoop& loop) : driver_(driver), loop_(loop) {}

// Running transfers in both open and retired slots are cancelled and their files discarded.
DownloadSlots::~DownloadSlots() {
  for (auto& slot : slots_) {
    if (slot) StopTransfer(*slot);
  }
  for (auto& slot : retired_) StopTransfer(*slot);
}

void DownloadSlots::CheckSlot(int slot) {
  if (slot < 1 || slot > kSlotCount) {
    throw std::runtime_error("Slot number " + std::to_string(slot) + " is out of range: slots are 1 to 10.");
  }
}

void DownloadSlots::Open(int number, const std::string& agent) {
  CheckSlot(number);
  std::unique_ptr<Slot>& slot = slots_[number - 1];
  // Only the unique_ptr moves, so the Slot's address and its callbacks' pointer stay valid. An
  // idle slot is simply destroyed by the assignment below.
  if (slot && slot->transfer) {
    slot->retired = true;
    retired_.push_back(std::move(slot));
  }
  slot = std::make_unique<Slot>();
  slot->number = number;
  slot->agent = agent;
}

bool DownloadSlots::IsOpen(int number) const {
  CheckSlot(number);
  return slots_[number - 1] != nullptr;
}

void DownloadSlots::Get(int number, const SlotRequest& request) {
  CheckSlot(number);
  Slot* slot = slots_[number - 1].get();
  if (!slot) throw std::runtime_error("Slot " + std::to_string(number) + " is not open.");
  if (slot->transfer) return;
  // A file target is created before the request. A Create failure throws to the caller with no
  // transfer started.
  slot->file = request.toMemory ? nullptr : DownloadFile::Create(request.path);
  slot->toMemory = request.toMemory;
  slot->memory.clear();
  slot->total = slot->received = 0;

  TransferRequest transfer;
  transfer.url = WithHttpScheme(request.url);
  transfer.http10 = true;
  transfer.userAgent = slot->agent;
  transfer.headers = {"Accept: */*", "Pragma: no-cache", "Cache-Control: no-cache"};
  transfer.user = request.user;
  transfer.password = request.password;
  auto onHead = [slot](const ResponseHead& head) {
    if (head.status < 200 || head.status >= 300) return false;  // an error page is not the document
    // A negative (unknown) length becomes 0, which Finish treats as "accept any size".
    slot->total = std::max(0LL, head.contentLength);
    return true;
  };
  auto onData = [this, slot](std::string_view data) {
    if (slot->toMemory) {
      // The limit is 16 << 20, which is 16,777,216 bytes. A chunk that would cross it is refused
      // whole.
      if (slot->memory.size() + data.size() > kMemoryTransferLimit) return false;
      slot->memory.append(data);
    } else if (!slot->file->Write(data)) {
      return false;
    }
    slot->received += static_cast<long long>(data.size());
    // For example, 512 of 2048 bytes gives "512,2048". A retired Slot no longer writes here, so
    // the reopened slot keeps its own text.
    if (!slot->retired) texts_[slot->number - 1] = std::to_string(slot->received) + "," + std::to_string(slot->total);
    return true;
  };
  try {
    slot->transfer =
        driver_.Start(transfer, {onHead, onData, nullptr, [this, slot](const TransferResult& r) { Finish(*slot, r); }});
  } catch (...) {
    // The new file is dropped before rethrowing, so a failed start leaves no half-open target.
    slot->file.reset();
    throw;
  }
}

void DownloadSlots::Finish(Slot& slot, const TransferResult& result) {
  slot.transfer = 0;
  if (slot.file) {
    // A file is kept only on success with a matching size, or with any size when the length was
    // unknown. Memory contents are kept whatever the result.
    const bool complete = result.ok && (slot.total == 0 || slot.received == slot.total);
    if (!complete || !slot.file->Commit()) slot.file->Discard();
    slot.file.reset();
  }
  if (slot.retired) {
    Slot* done = &slot;
    std::weak_ptr<bool> alive = alive_;
    // Removal is deferred to the event loop so the Slot is not destroyed while its own Finish is
    // running. The weak pointer skips the removal if this DownloadSlots has been destroyed by
    // then.
    loop_.After(0, [this, done, alive] {
      if (alive.expired()) return;
      retired_.remove_if([done](const auto& s) { return s.get() == done; });
    });
  }
}

void DownloadSlots::StopTransfer(Slot& slot) {
  if (!slot.transfer) return;
  driver_.Cancel(slot.transfer);
  slot.transfer = 0;
  if (slot.file) slot.file->Discard();
  slot.file.reset();
}

// Abort stops the transfer but keeps the slot open, while Close also frees the Slot. Neither one
// clears the progress text.
void DownloadSlots::Abort(int number) {
  CheckSlot(number);
  if (Slot* slot = slots_[number - 1].get()) StopTransfer(*slot);
}

void DownloadSlots::Close(int number) {
  CheckSlot(number);
  if (Slot* slot = slots_[number - 1].get()) StopTransfer(*slot);
  slots_[number - 1].reset();
}

const std::string& DownloadSlots::ProgressText(int number) const {
  CheckSlot(number);
  return texts_[number - 1];
}

const std::string& DownloadSlots::Received(int number) const {
  CheckSlot(number);
  static const std::string kNone;
  const Slot* slot = slots_[number - 1].get();
  // A closed slot yields an empty string, and an open one yields its last memory contents, even
  // from a failed transfer.
  return slot ? slot->memory : kNone;
}

}  // namespace lf::net::http
