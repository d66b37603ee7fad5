#pragma once
// The libcurl multi interface driven from the Qt event loop of the main thread: socket
// notifiers and one timer feed curl_multi_socket_action, so transfers never block the movie and
// their callbacks need no thread hand-off.
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

#include "net/transfer.h"

typedef void CURLM;
typedef void CURL;

class QSocketNotifier;

namespace lf::net {

class CurlDriver : public QObject, public TransferDriver {
 public:
  CurlDriver();
  ~CurlDriver() override;

  TransferId Start(const TransferRequest& request, TransferCallbacks callbacks) override;
  void Cancel(TransferId id) override;
  size_t Running() const { return transfers_.size(); }

  struct Transfer;

 private:
  struct Watch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
  };

  static int OnSocket(CURL* easy, int fd, int what, void* self, void* socketData);
  static int OnTimer(CURLM* multi, long timeoutMs, void* self);
  void WatchSocket(int fd, int what);
  void DropWatch(int fd);
  void Act(int fd, int events);
  void FinishDone();
  void Remove(Transfer& transfer);

  CURLM* multi_ = nullptr;
  QTimer timer_;
  std::map<int, Watch> watches_;
  std::map<TransferId, std::unique_ptr<Transfer>> transfers_;
  TransferId nextId_ = 1;
  int depth_ = 0;  // inside curl_multi_socket_action
};

}  // namespace lf::net
