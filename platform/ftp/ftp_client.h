// TZFtpClient: the FTP client component of the module's forms (attachments go through it).
//
// A component, so a form can own it and hand it to its data module. Set the connection settings,
// connect, work in a directory, disconnect:
//   ftp->Host = "files.example.org"; ftp->Port = 21;
//   ftp->Username = user; ftp->Password = desencripta(stored);
//   ftp->Connect();                     // logs in: a wrong user or password raises here
//   ftp->ChangeDir("/adjuntos/nm");     // must exist on the server
//   ftp->Put("/tmp/scan.pdf", "52147_ZNMINCAP_4.pdf");   // replaces a file of that name
//   ftp->Disconnect();
//
// Transport: libcurl, IPv4 only, passive mode by default (plain PASV, no EPSV; `Passive` =
// false uses active mode). Each call blocks until the server has answered; the control
// connection is kept between calls and reopened by itself if the server dropped it.
//
// Names. The current directory is where Put, Get, Delete, MakeDir and List work; it starts as
// the login directory. A remote name given to Put, Get, Delete or MakeDir is relative to it and
// may never leave it: it is refused (EFtpError, before anything is sent) when it is empty,
// absolute, holds a control character, or has an empty, "." or ".." segment ('/' and '\'
// both count as separators). ChangeDir takes an absolute path or one relative to the current
// directory, with the same checks on its segments, and moves there only when the server accepts
// it. Names travel percent-encoded in URLs and as raw UTF-8 in commands.
//
// Errors raise EFtpError (an Exception). Its message names the operation, the remote name and
// the host, followed by libcurl's description of the failure (which carries the server's reply
// where there is one). The password never appears in a message. Calls other than Connect and
// Disconnect raise "FTP client is not connected" when there is no connection.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/component.h"

namespace zn {

class EFtpError : public Exception {
 public:
  EFtpError(std::string message, int curlCode = 0, long replyCode = 0)
      : Exception(std::move(message)), curlCode_(curlCode), replyCode_(replyCode) {}
  // The libcurl result code (0 when the call was refused before anything was sent).
  int CurlCode() const { return curlCode_; }
  // The server's last reply code (0 when none was read).
  long ReplyCode() const { return replyCode_; }

 private:
  int curlCode_;
  long replyCode_;
};

class TZFtpClient : public TComponent {
 public:
  TZFtpClient();
  ~TZFtpClient() override;
  const char* ClassName() const override { return "TZFtpClient"; }

  // Connection settings; they are read by Connect (changing them while connected has no effect
  // until the next Connect). Host is a name or an IPv4 address; Port 0 means 21.
  std::string Host;
  int Port = 21;
  std::string Username;
  std::string Password;
  bool Passive = true;
  // Seconds to wait for the connection and for each reply of the server.
  int ConnectTimeout = 30;
  int ReadTimeout = 60;

  // Opens the control connection and logs in; the current directory becomes the login
  // directory. Raises EFtpError for bad settings (no host, a host that is not a plain name or
  // address, a port out of range, control characters in the user or password), when the server
  // cannot be reached, or when it refuses the login. A call while connected reconnects.
  void Connect();
  // Closes the connection (sends QUIT when it is open). Never raises; harmless when closed.
  void Disconnect();
  bool Connected() const;

  // The current directory as a path ("" = the login directory; an absolute path starts with
  // '/').
  std::string CurrentDir() const;
  // Moves to `path` (see the header comment); raises when the server has no such directory.
  void ChangeDir(std::string_view path);
  // Creates the directory `name` in the current directory.
  void MakeDir(std::string_view name);
  // Uploads the local file under `remoteName`, replacing any file of that name. Raises when the
  // local file cannot be read or the server refuses the upload.
  void Put(const std::string& localFile, std::string_view remoteName);
  // Downloads `remoteName` to `localFile`. The local file is written only when the whole
  // download succeeded (an existing file is replaced then and kept on failure).
  void Get(std::string_view remoteName, const std::string& localFile);
  // Deletes the remote file `remoteName`; raises when the server refuses (e.g. no such file).
  void Delete(std::string_view remoteName);
  // The names in the current directory (as the server lists them, without "." and "..").
  std::vector<std::string> List();

 private:
  struct Session;
  // Sends one raw command once the connection stands in the current directory.
  void RunInCurrentDir(const std::string& command, const std::string& what);
  std::unique_ptr<Session> session_;
  std::vector<std::string> dir_;  // segments of the current directory
  bool absolute_ = false;         // the current directory starts at the root
};

}  // namespace zn
