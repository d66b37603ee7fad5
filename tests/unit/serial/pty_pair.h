#pragma once
// Two connected pseudo terminals from socat: the console opens one as its serial port, the test
// talks through the other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

namespace lf::testing {

class PtyPair {
 public:
  PtyPair() {
    const auto folder = std::filesystem::temp_directory_path() / ("serial_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    portA_ = (folder / "a").string();
    portB_ = (folder / "b").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string a = "pty,raw,echo=0,link=" + portA_;
      const std::string b = "pty,raw,echo=0,link=" + portB_;
      ::execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(std::filesystem::exists(portA_) && std::filesystem::exists(portB_)) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    far_ = ::open(portB_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (far_ < 0) ADD_FAILURE() << "socat gave no pty pair";
  }
  ~PtyPair() {
    if (far_ >= 0) ::close(far_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(std::filesystem::path(portA_).parent_path());
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& Near() const { return portA_; }
  // From a thread of its own: waits until `cue` has reached the far end (the console has the port
  // open and is ready), then writes `bytes` there. Join it before ReadFar.
  std::thread WriteAfter(std::string cue, std::string bytes) {
    return std::thread([this, cue, bytes] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (read_.find(cue) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd far{far_, POLLIN, 0};
        if (::poll(&far, 1, 100) > 0) read_ += ReadAvailable();
      }
      if (read_.find(cue) == std::string::npos) ADD_FAILURE() << "the console never sent " << cue;
      read_.erase(0, read_.find(cue) + cue.size());
      if (::write(far_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ADD_FAILURE() << "write";
    });
  }
  // Everything that reached the far end after the cue.
  std::string ReadFar() { return std::exchange(read_, "") + ReadAvailable(); }

 private:
  std::string ReadAvailable() const {
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(far_, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<size_t>(n));
    return all;
  }

  std::string read_;  // what the far end read while waiting for a cue
  pid_t pid_ = -1;
  int far_ = -1;
  std::string portA_, portB_;
};

}  // namespace lf::testing
