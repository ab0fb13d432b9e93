// A real FTP server for tests: pyftpdlib on 127.0.0.1, on a free port, serving a fresh scratch
// directory with one user who may write.
//
//   FtpTestServer server;          // starts it and waits until it greets; raises on failure
//   server.Port(), server.Root(), FtpTestServer::kUser, FtpTestServer::kPassword
//   // destroyed: the server is stopped and its directory removed
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace zn::test {

// The whole content of a file ("" when it cannot be read).
inline std::string ReadTestFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteTestFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class FtpTestServer {
 public:
  static constexpr const char* kUser = "adjuntos";
  static constexpr const char* kPassword = "clave-de-prueba";

  FtpTestServer() {
    const char* tmp = std::getenv("ZN_TEST_TMP");
    std::filesystem::path base = tmp && *tmp ? tmp : std::filesystem::temp_directory_path();
    static int serial = 0;
    dir_ = base / ("ftp-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(dir_);
    root_ = dir_ / "root";
    std::filesystem::create_directories(root_);
    // A port taken from the system may be grabbed by someone else before the server binds it:
    // try a few.
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
      port_ = FreePort();
      Start();
      if (!WaitForGreeting()) Stop();
    }
    if (pid_ <= 0) {
      std::filesystem::remove_all(dir_);
      throw std::runtime_error("the test FTP server did not start (see pyftpdlib's log)");
    }
  }
  ~FtpTestServer() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

  int Port() const { return port_; }
  // The directory the server serves (the user's login directory).
  const std::filesystem::path& Root() const { return root_; }
  // A scratch directory beside it for local files.
  std::filesystem::path Scratch() const {
    std::filesystem::create_directories(dir_ / "local");
    return dir_ / "local";
  }

 private:
  static int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port = ntohs(addr.sin_port);
    close(fd);
    return port;
  }

  void Start() {
    const std::string port = std::to_string(port_);
    const std::string root = root_.string();
    const std::string log = (dir_ / "pyftpdlib.log").string();
    pid_ = fork();
    if (pid_ == 0) {
      FILE* out = std::fopen(log.c_str(), "a");
      if (out) {
        dup2(fileno(out), 1);
        dup2(fileno(out), 2);
      }
      // Debian's interpreter: the first python3 on PATH may not see Debian's module.
      execl("/usr/bin/python3", "python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", port.c_str(),
            "-w", "-d", root.c_str(), "-u", kUser, "-P", kPassword, static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // True once the server sends its "220" greeting.
  bool WaitForGreeting() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;  // exited (port taken, module missing ...)
        return false;
      }
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(uint16_t(port_));
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        char buf[4] = {};
        ssize_t n = recv(fd, buf, 3, MSG_WAITALL);
        close(fd);
        if (n == 3 && std::string(buf, 3) == "220") return true;
      } else {
        close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::filesystem::path dir_;
  std::filesystem::path root_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace zn::test
