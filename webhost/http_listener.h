// THttpListener: a small HTTP/1.1 server on 127.0.0.1 that a slow or hostile client cannot tie
// up.
//
// One poller thread accepts connections and reads request heads without blocking; a head must
// arrive whole within kHeadDeadline of its first byte (an idle kept-alive connection may wait
// kIdleTimeout for its next request) and be at most kMaxHead bytes. A complete head goes to
// CheckHead on the poller thread, before any body byte is read: a refusal there (a status code)
// is answered at once and the connection closed. Only accepted requests reach the worker pool,
// which reads the body (Content-Length only; at most MaxBody(head) bytes, a larger announcement
// is refused with 413 at once, chunked bodies with 411), runs Handle and writes the answer; the
// connection then goes back to the poller for its next request.
//
// Connections beyond kMaxConnections push out the oldest one that has not completed a request
// head yet, so a flood of idle connections cannot keep a real client out.
//
// Threads: CheckHead and MaxBody run on the poller thread and must not block; Handle runs on a
// worker (one per request in progress, kWorkers of them).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zn::webhost {

struct THttpRequest {
  std::string Method;
  std::string Path;                                  // decoded, without the query
  std::multimap<std::string, std::string> Params;    // decoded query parameters
  std::map<std::string, std::string> Headers;        // names in lower case
  std::string Body;

  bool HasParam(const std::string& name) const { return Params.count(name) > 0; }
  std::string Param(const std::string& name) const;
  // "" when absent; `name` in lower case.
  std::string Header(const std::string& name) const;
};

struct THttpResponse {
  int Status = 200;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  std::string ContentType = "text/plain";

  void SetHeader(const std::string& name, const std::string& value);
};

struct THttpHandlers {
  // 0 to accept the request, else the status it is refused with (the response may carry headers
  // set into `refusal`).
  std::function<int(const THttpRequest& head, THttpResponse& refusal)> CheckHead;
  // The largest body the request may carry.
  std::function<size_t(const THttpRequest& head)> MaxBody;
  std::function<void(const THttpRequest& request, THttpResponse& response)> Handle;
  // Runs once for every accepted request when it is over (answered, or dropped while its body
  // was read).
  std::function<void(const THttpRequest& head)> Finished;
};

class THttpListener {
 public:
  static constexpr std::chrono::seconds kHeadDeadline{10};
  static constexpr std::chrono::seconds kIdleTimeout{120};
  static constexpr std::chrono::seconds kBodyTimeout{60};  // between two reads of a body
  static constexpr size_t kMaxHead = 16 * 1024;
  static constexpr size_t kMaxConnections = 4096;
  static constexpr int kWorkers = 48;

  explicit THttpListener(THttpHandlers handlers);
  ~THttpListener();
  THttpListener(const THttpListener&) = delete;
  THttpListener& operator=(const THttpListener&) = delete;

  // Binds 127.0.0.1:port (0: a free port); answers the port, -1 when it cannot be bound.
  int Bind(int port);
  // Starts the poller and the workers.
  void Start();
  // Closes every connection; waits for requests in progress (their handlers must return).
  void Stop();

 private:
  struct TConnection {
    int Fd = -1;
    std::string In;  // bytes read and not yet consumed
    std::chrono::steady_clock::time_point Deadline;
    bool Started = false;  // a byte of the current head has arrived
  };
  struct TJob {
    std::unique_ptr<TConnection> Conn;
    THttpRequest Request;
    size_t BodyLength = 0;
    bool KeepAlive = true;
  };

  void Poll();
  void Accept();
  // Reads what is there; false when the connection is to be closed.
  bool ReadHead(TConnection& c);
  // A complete head at the start of c.In: queues it, or refuses it. False: close the connection.
  bool Dispatch(std::unique_ptr<TConnection>& c);
  void Work();
  void Serve(TJob& job);
  void Watch(std::unique_ptr<TConnection> c);
  void Close(int fd);
  static bool SendAll(int fd, const std::string& data);
  static std::string Format(const THttpResponse& res, bool keepAlive);

  THttpHandlers handlers_;
  int listen_fd_ = -1;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread poller_;
  std::vector<std::thread> workers_;

  // Poller thread only.
  std::map<int, std::unique_ptr<TConnection>> watched_;

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<TJob> jobs_;
  std::vector<std::unique_ptr<TConnection>> returned_;  // from workers, for the poller
  std::vector<int> busy_;                               // fds held by workers
};

}  // namespace zn::webhost
