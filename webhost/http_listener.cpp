/*
 * Accepts HTTP/1.x connections on the loopback address and hands complete requests to a pool of
 * workers. One poller thread owns the connections in `watched_`, reads their heads without
 * blocking and closes those past their deadline. Dispatch checks a head and moves its connection
 * into `jobs_`; a worker then reads the body, calls the handler, answers, and gives a kept-alive
 * connection back through `returned_` and the eventfd. So a connection has one owner at a time,
 * and `mutex_` guards just the lists passed between threads. Bind must come before Start, and Stop
 * ends both kinds of thread.
 */
#include "webhost/http_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zn::webhost {

namespace {

using Clock = std::chrono::steady_clock;

// Folds ASCII letters only, whatever the locale, so header names compare the same everywhere.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes once, from left to right: "%2F" gives 2 * 16 + 15 = 47, a slash, and "%2541" gives
// "%41", which is not decoded again. A '%' without two hex digits after it stays as it is.
// `plusIsSpace` is set for the query and not for the path.
std::string Decode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%' && i + 2 < s.size()) {
      int h = HexDigit(s[i + 1]), l = HexDigit(s[i + 2]);
      if (h >= 0 && l >= 0) {
        out += char(h * 16 + l);
        i += 2;
        continue;
      }
    }
    out += (plusIsSpace && c == '+') ? ' ' : c;
  }
  return out;
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Parses the head (request line and headers, without the final blank line). False: malformed.
bool ParseHead(std::string_view head, THttpRequest& req, std::string& version) {
  size_t eol = head.find("\r\n");
  std::string_view line = head.substr(0, eol);
  size_t sp1 = line.find(' ');
  size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // A third space ends up in the version text, so "GET /a b HTTP/1.1" fails the version check
  // below.
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return false;
  req.Method = std::string(line.substr(0, sp1));
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  version = std::string(line.substr(sp2 + 1));
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  if (target.empty() || target[0] != '/') return false;
  size_t q = target.find('?');
  req.Path = Decode(target.substr(0, q), false);
  if (q != std::string_view::npos) {
    // The query is split at '&' and '=' before decoding, so an encoded "%26" stays inside its
    // value.
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
      size_t amp = query.find('&');
      std::string_view pair = query.substr(0, amp);
      size_t eq = pair.find('=');
      if (!pair.empty())
        req.Params.emplace(Decode(pair.substr(0, eq), true),
                           eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1), true));
      if (amp == std::string_view::npos) break;
      query.remove_prefix(amp + 1);
    }
  }
  // `eol` is the line end before the next header; npos means the line just read was the last one.
  while (eol != std::string_view::npos) {
    size_t start = eol + 2;
    eol = head.find("\r\n", start);
    std::string_view h = head.substr(start, eol == std::string_view::npos ? eol : eol - start);
    if (h.empty()) continue;
    size_t colon = h.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string name = Lower(std::string(h.substr(0, colon)));
    // Refuses "Host : x" and also a folded continuation line, which starts with a blank; neither
    // may pass as a header under another name.
    if (name.find_first_of(" \t") != std::string::npos) return false;
    std::string value(TrimView(h.substr(colon + 1)));
    auto [it, fresh] = req.Headers.emplace(name, value);
    // A repeated Host, length or token is ambiguous: refuse it.
    if (!fresh) {
      if (name == "host" || name == "content-length" || name == "x-zn-token" ||
          name == "origin" || name == "transfer-encoding")
        return false;
      // Other repeated headers are joined in order of arrival: "a" and then "b" read as "a, b".
      it->second += ", " + value;
    }
  }
  return true;
}

}  // namespace

// A parameter that is absent and one that is empty both give "".
std::string THttpRequest::Param(const std::string& name) const {
  auto it = Params.find(name);
  return it == Params.end() ? "" : it->second;
}

// ParseHead stores the names in lower case, so `name` must be given in lower case too.
std::string THttpRequest::Header(const std::string& name) const {
  auto it = Headers.find(name);
  return it == Headers.end() ? "" : it->second;
}

// Replaces the value when the name is already there, so it is sent once. Names are compared
// exactly, case included.
void THttpResponse::SetHeader(const std::string& name, const std::string& value) {
  for (auto& [n, v] : Headers) {
    if (n == name) {
      v = value;
      return;
    }
  }
  Headers.emplace_back(name, value);
}

THttpListener::THttpListener(THttpHandlers handlers) : handlers_(std::move(handlers)) {}

// Poll closes the listening socket when it ends; the close here serves a listener that was bound
// but never started.
THttpListener::~THttpListener() {
  Stop();
  if (listen_fd_ >= 0) close(listen_fd_);
}

// Returns the port in use, or -1 on failure, with `listen_fd_` set only on success. With port 0
// the system picks a free one, which is why the address is read back with getsockname.
int THttpListener::Bind(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1024) != 0) {
    close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  listen_fd_ = fd;
  return ntohs(addr.sin_port);
}

// The epoll and wake descriptors must exist before the threads start, since workers write to one
// and the poller waits on both.
void THttpListener::Start() {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listen_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &ev);
  ev.data.fd = wake_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
  for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { Work(); });
  poller_ = std::thread([this] { Poll(); });
}

// The first call does the work and later ones return at once, so the destructor may follow an
// explicit Stop. The poller is joined first: after that no new job can be queued, and the workers
// can empty the queue and end.
void THttpListener::Stop() {
  if (stopping_.exchange(true)) return;
  if (wake_fd_ >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
  }
  if (poller_.joinable()) poller_.join();
  {
    std::lock_guard lock(mutex_);
    // shutdown and not close: the worker still owns the descriptor and closes it itself, so its
    // number cannot be reused under it.
    for (int fd : busy_) shutdown(fd, SHUT_RDWR);  // a worker waiting for a body gives up
  }
  // `stopping_` was set before the mutex was taken above, so a worker that had just checked its
  // condition is already waiting and hears this.
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  for (auto& job : jobs_) close(job.Conn->Fd);
  jobs_.clear();
  for (auto& c : returned_) close(c->Fd);
  returned_.clear();
  // Closed only after the workers are joined, because a worker returning a connection writes to
  // `wake_fd_`.
  if (epoll_fd_ >= 0) close(epoll_fd_);
  if (wake_fd_ >= 0) close(wake_fd_);
  epoll_fd_ = wake_fd_ = -1;
}

// For connections registered with epoll, on the poller thread only: `watched_` has no lock.
void THttpListener::Close(int fd) {
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  close(fd);
  watched_.erase(fd);
}

void THttpListener::Poll() {
  std::vector<epoll_event> events(256);
  auto nextSweep = Clock::now();
  while (!stopping_) {
    // The 250 ms limit lets the deadline sweep below run even when no socket has anything to say.
    int n = epoll_wait(epoll_fd_, events.data(), int(events.size()), 250);
    for (int i = 0; i < n && !stopping_; ++i) {
      int fd = events[size_t(i)].data.fd;
      if (fd == listen_fd_) {
        Accept();
      } else if (fd == wake_fd_) {
        // The counter is cleared before the list is taken. A connection returned after the swap
        // writes to it again and wakes the next round; the other order could lose that wake-up.
        uint64_t count;
        [[maybe_unused]] ssize_t r = read(wake_fd_, &count, sizeof count);
        std::vector<std::unique_ptr<TConnection>> back;
        {
          std::lock_guard lock(mutex_);
          back.swap(returned_);
        }
        for (auto& c : back) Watch(std::move(c));
      } else {
        auto it = watched_.find(fd);
        // An event earlier in the same batch may have closed this descriptor, for instance when
        // Accept made room.
        if (it == watched_.end()) continue;
        if (!ReadHead(*it->second)) {
          Close(fd);
          continue;
        }
        // On success Dispatch has already removed the entry, so `it` must not be used afterwards;
        // on refusal the connection is still here to close.
        if (it->second->In.find("\r\n\r\n") != std::string::npos && !Dispatch(it->second))
          Close(fd);
      }
    }
    const auto now = Clock::now();
    if (now >= nextSweep) {
      nextSweep = now + std::chrono::milliseconds(250);
      // Collected first, because Close erases from the map being walked.
      std::vector<int> expired;
      for (auto& [fd, c] : watched_)
        if (c->Deadline <= now) expired.push_back(fd);
      for (int fd : expired) Close(fd);
    }
  }
  for (auto& [fd, c] : watched_) close(fd);
  watched_.clear();
  close(listen_fd_);
  listen_fd_ = -1;
}

void THttpListener::Accept() {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN, or out of descriptors until some close
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Counts watched connections only, not those a worker holds. The one whose deadline comes
    // first is closed, whether it is idle or part way through a head.
    if (watched_.size() >= kMaxConnections) {
      // The oldest connection that is still sending its first head makes room.
      int oldest = -1;
      auto when = Clock::time_point::max();
      for (auto& [cfd, c] : watched_) {
        if (c->Deadline < when) {
          when = c->Deadline;
          oldest = cfd;
        }
      }
      if (oldest >= 0) Close(oldest);
    }
    auto c = std::make_unique<TConnection>();
    c->Fd = fd;
    c->Deadline = Clock::now() + kIdleTimeout;
    Watch(std::move(c));
  }
}

// Takes over a new connection or one back from a worker, which is not registered with epoll at
// this point. Bytes already in `In` raise no event, so a complete head there is dispatched now.
void THttpListener::Watch(std::unique_ptr<TConnection> c) {
  const int fd = c->Fd;
  if (stopping_) {
    close(fd);
    return;
  }
  auto& slot = watched_[fd];
  slot = std::move(c);
  // Dispatch may erase the entry `slot` refers to, so nothing touches it after a success. A
  // refusal closes directly, as there is no epoll entry to remove.
  if (slot->In.find("\r\n\r\n") != std::string::npos) {
    // A request that came with the previous one.
    if (!Dispatch(slot)) {
      close(fd);
      watched_.erase(fd);
    }
    return;
  }
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.fd = fd;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
}

// Reads until the head is complete or the socket has no more for now. True keeps the connection,
// complete or not; false asks the caller to close it.
bool THttpListener::ReadHead(TConnection& c) {
  char buf[8192];
  for (;;) {
    ssize_t n = recv(c.Fd, buf, sizeof buf, 0);
    if (n > 0) {
      // The deadline is set at the first byte and not moved by later ones, so sending a byte now
      // and then does not prolong a head.
      if (!c.Started) {
        c.Started = true;
        c.Deadline = Clock::now() + kHeadDeadline;
      }
      c.In.append(buf, size_t(n));
      if (c.In.size() > kMaxHead && c.In.find("\r\n\r\n") == std::string::npos) {
        THttpResponse res;
        res.Status = 431;
        std::string out = Format(res, false);
        [[maybe_unused]] ssize_t w = send(c.Fd, out.data(), out.size(), MSG_NOSIGNAL);
        return false;
      }
      if (c.In.find("\r\n\r\n") != std::string::npos) return true;
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

// Returns true once the connection belongs to a worker and `c` is gone from `watched_`. On false
// the refusal has been sent, in one attempt without waiting, and the caller still has to close.
bool THttpListener::Dispatch(std::unique_ptr<TConnection>& c) {
  const size_t end = c->In.find("\r\n\r\n");
  TJob job;
  std::string version;
  THttpResponse refusal;
  auto refuse = [&](int status) {
    refusal.Status = status;
    std::string out = Format(refusal, false);
    [[maybe_unused]] ssize_t w = send(c->Fd, out.data(), out.size(), MSG_NOSIGNAL);
    return false;
  };
  if (end > kMaxHead) return refuse(431);
  if (!ParseHead(std::string_view(c->In).substr(0, end), job.Request, version)) return refuse(400);
  const std::string connection = Lower(job.Request.Header("connection"));
  job.KeepAlive = version == "HTTP/1.1" ? connection.find("close") == std::string::npos
                                        : connection.find("keep-alive") != std::string::npos;
  if (job.Request.Headers.count("transfer-encoding")) return refuse(411);
  const std::string length = job.Request.Header("content-length");
  if (!length.empty()) {
    // Eighteen digits fit in 64 bits, so stoull cannot overflow or throw: 5000000000 is read
    // exactly and left to the size limit. Signs and blanks are refused.
    if (length.size() > 18 || length.find_first_not_of("0123456789") != std::string::npos)
      return refuse(400);
    job.BodyLength = size_t(std::stoull(length));
  }
  if (handlers_.MaxBody && job.BodyLength > handlers_.MaxBody(job.Request)) return refuse(413);
  // Last: an accepted head is a request that will be finished.
  if (handlers_.CheckHead) {
    if (int status = handlers_.CheckHead(job.Request, refusal); status != 0) return refuse(status);
  }

  // What remains is the start of the body, perhaps with a following request behind it.
  c->In.erase(0, end + 4);
  // From here the worker reads the socket; left in epoll, unread body bytes would keep waking the
  // poller.
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, c->Fd, nullptr);
  const int fd = c->Fd;
  job.Conn = std::move(c);
  watched_.erase(fd);  // `c` is gone from here on
  {
    std::lock_guard lock(mutex_);
    busy_.push_back(fd);
    jobs_.push_back(std::move(job));
  }
  work_ready_.notify_one();
  return true;
}

void THttpListener::Work() {
  for (;;) {
    TJob job;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Ends only when the queue is empty, so jobs accepted before Stop are still taken.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    const int fd = job.Conn->Fd;
    Serve(job);
    // Called for each job taken, also when the body never arrived and Handle did not run, so it
    // pairs with an accepted CheckHead. The request's body is empty by then.
    if (handlers_.Finished) handlers_.Finished(job.Request);
    std::lock_guard lock(mutex_);
    busy_.erase(std::find(busy_.begin(), busy_.end(), fd));
    // Serve leaves `Conn` null when it closed the socket; otherwise the connection is to be kept
    // alive.
    if (job.Conn) {
      if (stopping_) {
        close(fd);
      } else {
        returned_.push_back(std::move(job.Conn));
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
      }
    }
  }
}

void THttpListener::Serve(TJob& job) {
  TConnection& c = *job.Conn;
  auto drop = [&] {
    close(c.Fd);
    job.Conn.reset();
  };
  if (c.In.size() < job.BodyLength) c.In.reserve(job.BodyLength);
  while (c.In.size() < job.BodyLength) {
    pollfd p{c.Fd, POLLIN, 0};
    int ready = poll(&p, 1, int(std::chrono::milliseconds(kBodyTimeout).count()));
    if (ready <= 0 || stopping_) return drop();
    char buf[65536];
    // Asks for no more than the body lacks, so a later request stays in the socket.
    size_t want = std::min(sizeof buf, job.BodyLength - c.In.size());
    ssize_t n = recv(c.Fd, buf, want, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return drop();
    if (n > 0) c.In.append(buf, size_t(n));
  }
  // With a length of 10 and 25 bytes in `In`, the first 10 become the body and 15 stay as the
  // start of the next request.
  if (c.In.size() == job.BodyLength) {
    job.Request.Body = std::move(c.In);
    c.In = std::string();
  } else {
    job.Request.Body = c.In.substr(0, job.BodyLength);
    c.In.erase(0, job.BodyLength);
  }
  THttpResponse res;
  try {
    handlers_.Handle(job.Request, res);
  } catch (...) {
    // Starts afresh, so that nothing the handler had filled in before throwing is sent.
    res = THttpResponse();
    res.Status = 500;
  }
  job.Request.Body.clear();
  if (!SendAll(c.Fd, Format(res, job.KeepAlive)) || !job.KeepAlive) return drop();
  // Bytes left over already belong to a next head, so the shorter story of an idle wait does not
  // apply and the head deadline starts now.
  c.Started = !c.In.empty();
  c.Deadline = Clock::now() + (c.Started ? kHeadDeadline : kIdleTimeout);
}

// The socket does not block, so a full send buffer is waited out with poll, up to kBodyTimeout for
// each wait. False means the answer was not sent whole and the connection cannot be reused.
bool THttpListener::SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, int(std::chrono::milliseconds(kBodyTimeout).count())) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// The length is taken from the body itself; a client on a kept-alive connection relies on it to
// find where the next answer starts.
std::string THttpListener::Format(const THttpResponse& res, bool keepAlive) {
  std::string out = "HTTP/1.1 " + std::to_string(res.Status) + " " + Reason(res.Status) + "\r\n";
  out += "Content-Type: " + res.ContentType + "\r\n";
  out += "Content-Length: " + std::to_string(res.Body.size()) + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  for (const auto& [n, v] : res.Headers) out += n + ": " + v + "\r\n";
  out += "\r\n";
  out += res.Body;
  return out;
}

}  // namespace zn::webhost
