/*
 * Runs each remote operation as one blocking libcurl request on the single handle held by Session.
 * A method validates its names, calls Prepare for the common options, adds its own, then calls
 * Perform, which turns a failure into EFtpError. The current directory lives only on the client
 * side, in dir_ and absolute_, and each request rebuilds its URL from them, so the two may change
 * only after the server has accepted a move. Connect has to succeed first, since it is what
 * creates session_.
 */
#include "platform/ftp/ftp_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace zn {

namespace {

// Clients may be built on several threads, and call_once makes the process-wide libcurl setup run
// a single time before any handle exists.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A CR or LF inside a name would end the FTP command line and start another command. Reading bytes
// as unsigned keeps UTF-8 bytes (0x80 and up) from counting as negative, hence below 0x20.
bool HasControlChar(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// Every byte but the unreserved ones as %XX, so a segment never adds URL structure.
std::string PercentEncode(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      // The two halves of the byte index kHex: 0xC3 gives 12 and 3, so "%C3", and a space (0x20)
      // gives "%20".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

// The segments of a relative path; raises for anything that could leave the starting point.
std::vector<std::string> SplitChecked(std::string_view path, const std::string& what) {
  if (path.empty()) throw EFtpError("FTP " + what + ": the name is empty");
  if (HasControlChar(path)) throw EFtpError("FTP " + what + ": the name holds control characters");
  std::vector<std::string> segments;
  size_t start = 0;
  while (true) {
    // Both separators split, so a backslash cannot hide a ".." segment. "a/b" yields "a", then
    // "b". A leading, doubled or trailing separator yields an empty segment and is refused; for
    // "a/" the last substr starts exactly at the end, which is allowed and returns "".
    size_t end = path.find_first_of("/\\", start);
    std::string_view seg = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (seg.empty() || seg == "." || seg == "..")
      throw EFtpError("FTP " + what + ": " + Quoted(path) +
                      " is not a plain name inside the current directory");
    segments.emplace_back(seg);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return segments;
}

// The host goes into the URL unencoded, so characters that would alter its structure, such as '@',
// ':' and '/', are refused. This excludes IPv6 literals too.
bool ValidHost(std::string_view host) {
  if (host.empty()) return false;
  for (unsigned char c : host)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
          c == '-' || c == '_'))
      return false;
  return true;
}

// A libcurl write callback: returning any count other than the bytes offered would make libcurl
// abort the transfer with a write error.
size_t AppendToString(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

// One connection with the settings copied at Connect. libcurl keeps a pointer to the error array,
// so the object must stay at one address while the handle is in use; the owning unique_ptr sees to
// that.
struct TZFtpClient::Session {
  CURL* curl = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  std::string base;  // "ftp://host:port/"
  std::string host;
  std::string user;
  std::string password;
  int connectTimeout = 30;
  int readTimeout = 60;
  bool passive = true;

  ~Session() {
    if (curl) curl_easy_cleanup(curl);  // sends QUIT on an open connection
    std::fill(password.begin(), password.end(), '\0');
  }

  // Clears the options of the previous call (the open connection stays) and sets the common
  // ones.
  void Prepare(const std::string& url) {
    // Must precede a call's own options. Without the reset, the NOBODY set by ChangeDir would
    // leave a later Get without data, and List's WRITEDATA would still point to a destroyed
    // string.
    curl_easy_reset(curl);
    // libcurl fills the buffer only when it has something to say, so old text would otherwise be
    // reported as the reason for a new failure.
    error[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // libcurl copies string options, so callers may pass a temporary URL.
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
    // "-" lets libcurl pick the local address that the server connects back to.
    if (!passive) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(connectTimeout));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(readTimeout));
    // Keeps libcurl from using signals for its timeouts, which would disturb a multithreaded
    // program.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  }

  // Runs the prepared request; raises EFtpError "FTP <what> failed (<host>): <reason>".
  void Perform(const std::string& what) {
    CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) return;
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    std::string reason = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    // The reply code is added only when the text lacks it: with reply 530, "Access denied: 530"
    // stays as it is, while a text without the number gains " (server reply 530)".
    if (reply != 0 && reason.find(std::to_string(reply)) == std::string::npos)
      reason += " (server reply " + std::to_string(reply) + ")";
    throw EFtpError("FTP " + what + " failed (" + host + "): " + reason, int(rc), reply);
  }
};

TZFtpClient::TZFtpClient() {
  GlobalInit();
}

TZFtpClient::~TZFtpClient() = default;

// Tells whether a Connect succeeded since the last Disconnect. It does not probe the server, so it
// stays true after a dropped connection.
bool TZFtpClient::Connected() const {
  return session_ != nullptr;
}

void TZFtpClient::Disconnect() {
  session_.reset();
  dir_.clear();
  absolute_ = false;
}

void TZFtpClient::Connect() {
  // Runs before the settings are checked, so a failed Connect always leaves the client
  // disconnected, even if it was connected before.
  Disconnect();
  if (!ValidHost(Host))
    throw EFtpError(Host.empty() ? "FTP login: no host is set"
                                 : "FTP login: " + Quoted(Host) + " is not a valid host name");
  int port = Port == 0 ? 21 : Port;
  if (port < 1 || port > 65535)
    throw EFtpError("FTP login: the port " + std::to_string(Port) + " is out of range");
  if (HasControlChar(Username) || HasControlChar(Password))
    throw EFtpError("FTP login: the user or the password holds control characters");

  // Held locally until the login succeeds: if Perform raises, the handle is freed here and
  // session_ stays null.
  auto s = std::make_unique<Session>();
  s->curl = curl_easy_init();
  if (!s->curl) throw EFtpError("FTP login: the transfer library could not start");
  s->host = Host;
  s->base = "ftp://" + Host + ":" + std::to_string(port) + "/";
  s->user = Username;
  s->password = Password;
  s->connectTimeout = ConnectTimeout;
  s->readTimeout = ReadTimeout;
  s->passive = Passive;
  // Logging in and stopping there: no transfer, the connection stays open for the next calls.
  s->Prepare(s->base);
  curl_easy_setopt(s->curl, CURLOPT_NOBODY, 1L);
  s->Perform("login as " + Quoted(Username));
  session_ = std::move(s);
}

std::string TZFtpClient::CurrentDir() const {
  std::string out = absolute_ ? "/" : "";
  for (size_t i = 0; i < dir_.size(); ++i) out += (i ? "/" : "") + dir_[i];
  return out;
}

namespace {

// The URL of a directory (ending in '/'), then of names inside it.
std::string DirUrl(const std::string& base, bool absolute, const std::vector<std::string>& dir) {
  // libcurl resolves a URL path from the login directory, so the whole path is sent each time. The
  // encoded slash is what reaches the root: absolute {"a","b"} appends "%2F/a/b/" to the base,
  // relative gives "a/b/", and an empty relative list leaves the base alone. The final '/' marks a
  // directory rather than a file.
  std::string url = base;
  if (absolute) url += "%2F";
  for (size_t i = 0; i < dir.size(); ++i) url += (i || absolute ? "/" : "") + PercentEncode(dir[i]);
  if (!dir.empty() || absolute) url += "/";
  return url;
}

// With no '/' at the end, the last segment is the file and those before it are directories to
// enter.
std::string NameUrl(std::string dirUrl, const std::vector<std::string>& name) {
  if (dirUrl.back() != '/') dirUrl += '/';
  for (size_t i = 0; i < name.size(); ++i) dirUrl += (i ? "/" : "") + PercentEncode(name[i]);
  return dirUrl;
}

// Unencoded, for raw commands. Since SplitChecked also cuts at backslashes, "a\b" comes out as
// "a/b".
std::string Joined(const std::vector<std::string>& segments) {
  std::string out;
  for (size_t i = 0; i < segments.size(); ++i) out += (i ? "/" : "") + segments[i];
  return out;
}

}  // namespace

void TZFtpClient::ChangeDir(std::string_view path) {
  const std::string what = "change to directory " + Quoted(path);
  // Works on copies, so a refused move leaves the current directory as it was. From "/a", "b/"
  // leads to {"a","b"}, while "/b" clears the list first and leads to {"b"}.
  bool absolute = absolute_;
  std::vector<std::string> dir = dir_;
  std::string_view rest = path;
  if (!rest.empty() && rest.front() == '/') {
    absolute = true;
    dir.clear();
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  }
  while (!rest.empty() && (rest.back() == '/')) rest.remove_suffix(1);
  // A bare "/" has no segments left and means the root, so it bypasses SplitChecked, which raises
  // on empty text.
  if (!rest.empty() || !absolute) {
    auto segments = SplitChecked(rest, what);
    dir.insert(dir.end(), segments.begin(), segments.end());
  }
  if (!session_) throw EFtpError("FTP client is not connected");
  session_->Prepare(DirUrl(session_->base, absolute, dir));
  // With no body requested, libcurl only walks the directories; one that the server refuses makes
  // Perform raise.
  curl_easy_setopt(session_->curl, CURLOPT_NOBODY, 1L);
  session_->Perform(what);
  absolute_ = absolute;
  dir_ = std::move(dir);
}

// Callers must have checked session_ and the names in the command, as neither is checked here. A
// command that the server rejects makes Perform raise.
void TZFtpClient::RunInCurrentDir(const std::string& command, const std::string& what) {
  // libcurl does not copy the list, so it has to outlive Perform; the unique_ptr also frees it
  // when Perform raises.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> post(
      curl_slist_append(nullptr, command.c_str()), &curl_slist_free_all);
  if (!post) throw EFtpError("FTP " + what + ": out of memory");
  session_->Prepare(DirUrl(session_->base, absolute_, dir_));
  curl_easy_setopt(session_->curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(session_->curl, CURLOPT_POSTQUOTE, post.get());
  session_->Perform(what);
}

void TZFtpClient::MakeDir(std::string_view name) {
  const std::string what = "create directory " + Quoted(name);
  // Checked before the connection, so a bad name is reported as such even when disconnected.
  auto segments = SplitChecked(name, what);
  if (!session_) throw EFtpError("FTP client is not connected");
  // The command runs after the client has moved to the current directory; its text is the raw
  // name (the server reads commands as UTF-8).
  std::string command = "MKD " + Joined(segments);
  RunInCurrentDir(command, what);
}

void TZFtpClient::Delete(std::string_view remoteName) {
  const std::string what = "delete of " + Quoted(remoteName);
  auto segments = SplitChecked(remoteName, what);
  if (!session_) throw EFtpError("FTP client is not connected");
  std::string command = "DELE " + Joined(segments);
  RunInCurrentDir(command, what);
}

void TZFtpClient::Put(const std::string& localFile, std::string_view remoteName) {
  const std::string what = "upload of " + Quoted(remoteName);
  auto segments = SplitChecked(remoteName, what);
  if (!session_) throw EFtpError("FTP client is not connected");
  // Opened after the name and connection checks, so their exceptions leave no file open.
  FILE* in = std::fopen(localFile.c_str(), "rb");
  if (!in)
    throw EFtpError("FTP " + what + ": cannot read the local file " + Quoted(localFile) + ": " +
                    std::strerror(errno));
  // The size comes from seeking to the end; without the seek back, the upload would start there
  // and send nothing. Where ftell fails (-1), no size is given and libcurl reads until end of
  // file.
  std::fseek(in, 0, SEEK_END);
  long size = std::ftell(in);
  std::fseek(in, 0, SEEK_SET);
  session_->Prepare(NameUrl(DirUrl(session_->base, absolute_, dir_), segments));
  curl_easy_setopt(session_->curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(session_->curl, CURLOPT_READDATA, in);
  if (size >= 0) curl_easy_setopt(session_->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
  try {
    session_->Perform(what);
  } catch (...) {
    std::fclose(in);
    throw;
  }
  std::fclose(in);
}

void TZFtpClient::Get(std::string_view remoteName, const std::string& localFile) {
  const std::string what = "download of " + Quoted(remoteName);
  auto segments = SplitChecked(remoteName, what);
  if (!session_) throw EFtpError("FTP client is not connected");
  // Into a file beside the target first, so a failed download leaves the target as it was.
  const std::string part = localFile + ".part-" + std::to_string(getpid());
  FILE* out = std::fopen(part.c_str(), "wb");
  if (!out)
    throw EFtpError("FTP " + what + ": cannot write the local file " + Quoted(localFile) + ": " +
                    std::strerror(errno));
  session_->Prepare(NameUrl(DirUrl(session_->base, absolute_, dir_), segments));
  // With no write callback set, libcurl writes to this FILE* itself.
  curl_easy_setopt(session_->curl, CURLOPT_WRITEDATA, out);
  try {
    session_->Perform(what);
  } catch (...) {
    std::fclose(out);
    std::remove(part.c_str());
    throw;
  }
  // Closing flushes the last buffered bytes, so a full disk may show only here; the rename is then
  // skipped. The reason is taken before remove, which may change errno.
  if (std::fclose(out) != 0 || std::rename(part.c_str(), localFile.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    std::remove(part.c_str());
    throw EFtpError("FTP " + what + ": cannot write the local file " + Quoted(localFile) + ": " +
                    reason);
  }
}

std::vector<std::string> TZFtpClient::List() {
  if (!session_) throw EFtpError("FTP client is not connected");
  std::string text;
  session_->Prepare(DirUrl(session_->base, absolute_, dir_));
  // Asks for bare names instead of a detailed listing.
  curl_easy_setopt(session_->curl, CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(session_->curl, CURLOPT_WRITEFUNCTION, &AppendToString);
  curl_easy_setopt(session_->curl, CURLOPT_WRITEDATA, &text);
  session_->Perform("listing of " + Quoted(CurrentDir()));
  std::vector<std::string> names;
  size_t start = 0;
  // "a.pdf\r\nnm/b.pdf\r\n" gives "a.pdf" and "b.pdf". A last line without a newline runs to the
  // end of the text.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Some servers list "dir/name"; keep the last segment.
    if (size_t slash = line.rfind('/'); slash != std::string::npos) line.erase(0, slash + 1);
    if (!line.empty() && line != "." && line != "..") names.push_back(line);
    start = end + 1;
  }
  return names;
}

}  // namespace zn
