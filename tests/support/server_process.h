#pragma once
// A test server script (tests/servers/) run as a child process on 127.0.0.1: it prints its port
// on the first line of its output and ends when its input closes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace lf::testing {

class ServerProcess {
 public:
  // `script` is relative to tests/servers/.
  explicit ServerProcess(const std::string& script, const std::vector<std::string>& arguments = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      // Debian's own interpreter has the packages setup.sh installs (pyftpdlib).
      const char* python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
      std::vector<std::string> words = {python, std::string(LF_SOURCE_DIR) + "/tests/servers/" + script};
      words.insert(words.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      for (auto& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      ::execvp(python, argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = ::fdopen(out[0], "r");
    char line[64] = {};
    if (output_ && std::fgets(line, sizeof line, output_)) port_ = std::atoi(line);
    if (port_ <= 0) ADD_FAILURE() << "the test server " << script << " did not start";
  }
  ~ServerProcess() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) {
      for (int i = 0; i < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (::kill(pid_, 0) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    if (output_) std::fclose(output_);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int Port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Further lines the server writes (one per call), "" at its end.
  std::string ReadLine() {
    char line[4096] = {};
    return output_ && std::fgets(line, sizeof line, output_) ? std::string(line) : std::string();
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
  int port_ = 0;
};

}  // namespace lf::testing
