/*
 * Drives the FTP client against a real server process on the loopback interface and checks the
 * outcome on the server's own directory tree as well as through the client. One server and one
 * scratch directory serve the whole suite, while each test gets a fresh client, so files left by
 * one test are visible to the next. A test connects, picks a directory and then transfers names
 * relative to it. Errors are told apart by their codes: the server's reply code, a nonzero curl
 * code for a failed connection, and a curl code of zero when the client itself refused the input.
 */
#include "platform/ftp/ftp_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "tests/platform/ftp/ftp_test_server.h"

namespace zn {
namespace {

namespace fs = std::filesystem;
using test::FtpTestServer;

using test::ReadTestFile;
using test::WriteTestFile;

// The server is static because starting it launches a separate process and waits for its greeting,
// which is too slow to repeat for each test.
class FtpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<FtpTestServer>(); }
  static void TearDownTestSuite() { server_.reset(); }

  // These fields take effect at Connect, so a test may still override them first, as the
  // wrong-password and bad-settings tests do.
  void SetUp() override {
    ftp_ = std::make_unique<TZFtpClient>();
    ftp_->Host = "127.0.0.1";
    ftp_->Port = server_->Port();
    ftp_->Username = FtpTestServer::kUser;
    ftp_->Password = FtpTestServer::kPassword;
    ftp_->ReadTimeout = 20;
    // Scratch() creates the directory when needed and returns the same path on later calls; it is
    // not emptied between tests.
    local_ = server_->Scratch();
  }

  static std::unique_ptr<FtpTestServer> server_;
  std::unique_ptr<TZFtpClient> ftp_;
  fs::path local_;
};

std::unique_ptr<FtpTestServer> FtpClientTest::server_;

TEST_F(FtpClientTest, UploadReplaceDownloadListDeleteInADirectory) {
  fs::create_directories(server_->Root() / "adjuntos" / "nm");
  const fs::path src = local_ / "scan.pdf";
  std::string content(200000, '\0');
  // The factor 7 shares no divisor with 256, so the bytes run through all 256 values, including
  // NUL, CR and LF. A transfer that rewrote line ends would change the content.
  for (size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7);
  WriteTestFile(src, content);

  ftp_->Connect();
  EXPECT_TRUE(ftp_->Connected());
  ftp_->ChangeDir("/adjuntos/nm");
  EXPECT_EQ(ftp_->CurrentDir(), "/adjuntos/nm");
  ftp_->Put(src.string(), "52147_ZNMINCAP_4.pdf");
  EXPECT_EQ(ReadTestFile(server_->Root() / "adjuntos/nm/52147_ZNMINCAP_4.pdf"), content);

  // A second upload of the same name replaces the file (no append).
  WriteTestFile(src, "short");
  // Five bytes over 200000 also show that no tail of the old file survives.
  ftp_->Put(src.string(), "52147_ZNMINCAP_4.pdf");
  EXPECT_EQ(ReadTestFile(server_->Root() / "adjuntos/nm/52147_ZNMINCAP_4.pdf"), "short");

  const fs::path back = local_ / "back.pdf";
  ftp_->Get("52147_ZNMINCAP_4.pdf", back.string());
  EXPECT_EQ(ReadTestFile(back), "short");
  EXPECT_EQ(ftp_->List(), std::vector<std::string>{"52147_ZNMINCAP_4.pdf"});

  ftp_->Delete("52147_ZNMINCAP_4.pdf");
  EXPECT_FALSE(fs::exists(server_->Root() / "adjuntos/nm/52147_ZNMINCAP_4.pdf"));
  EXPECT_TRUE(ftp_->List().empty());
  ftp_->Disconnect();
  EXPECT_FALSE(ftp_->Connected());
}

// The names mix spaces, non-ASCII letters and characters with a meaning in URLs. Placed in a URL
// unescaped, # or ? would cut the name short and % would start an escape sequence.
TEST_F(FtpClientTest, NamesWithSpacesAccentsAndUrlCharactersArriveAsTheyAre) {
  const std::string dirName = "Incapacidades año 2024";
  const std::string names[] = {"informe médico #1.pdf", "50% ?incapacidad&x=1;.txt",
                               "ÑANDÚ çà.docx"};
  const fs::path src = local_ / "src.txt";
  WriteTestFile(src, "contenido");
  ftp_->Connect();
  ftp_->MakeDir(dirName);
  ASSERT_TRUE(fs::is_directory(server_->Root() / dirName));
  ftp_->ChangeDir(dirName);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    ftp_->Put(src.string(), name);
    EXPECT_EQ(ReadTestFile(server_->Root() / dirName / name), "contenido");
    const fs::path back = local_ / "back.txt";
    ftp_->Get(name, back.string());
    EXPECT_EQ(ReadTestFile(back), "contenido");
  }
  auto listed = ftp_->List();
  // The order of a directory listing is not fixed, so both sides are sorted before they are
  // compared.
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected(std::begin(names), std::end(names));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  for (const auto& name : names) {
    ftp_->Delete(name);
    EXPECT_FALSE(fs::exists(server_->Root() / dirName / name)) << name;
  }
}

TEST_F(FtpClientTest, RelativeAndRootDirectories) {
  fs::create_directories(server_->Root() / "a" / "b");
  ftp_->Connect();
  ftp_->ChangeDir("a");
  // Relative changes add up and the trailing slash is dropped: "a" followed by "b/" gives "a/b",
  // with no leading slash because the path starts at the login directory.
  ftp_->ChangeDir("b/");
  EXPECT_EQ(ftp_->CurrentDir(), "a/b");
  const fs::path src = local_ / "r.txt";
  WriteTestFile(src, "r");
  ftp_->Put(src.string(), "r.txt");
  EXPECT_TRUE(fs::exists(server_->Root() / "a/b/r.txt"));
  ftp_->ChangeDir("/");
  EXPECT_EQ(ftp_->CurrentDir(), "/");
  ftp_->Put(src.string(), "top.txt");
  EXPECT_TRUE(fs::exists(server_->Root() / "top.txt"));
  // The server root outlives this test, so the file put at its top is removed again.
  fs::remove(server_->Root() / "top.txt");
}

TEST_F(FtpClientTest, WrongPasswordIsRefusedAtConnectWithoutShowingIt) {
  ftp_->Password = "no-es-la-clave";
  try {
    // The login is part of Connect, so a refusal shows up here and not at the first transfer.
    ftp_->Connect();
    FAIL() << "login with a wrong password succeeded";
  } catch (const EFtpError& e) {
    const std::string msg = e.Message();
    EXPECT_NE(msg.find("login"), std::string::npos) << msg;
    EXPECT_NE(msg.find("127.0.0.1"), std::string::npos) << msg;
    EXPECT_NE(msg.find("530"), std::string::npos) << msg;
    // The message names the step, the host and the reply code, but must not repeat the password
    // that was tried.
    EXPECT_EQ(msg.find("no-es-la-clave"), std::string::npos) << msg;
    EXPECT_EQ(e.ReplyCode(), 530);
  }
  EXPECT_FALSE(ftp_->Connected());
  EXPECT_THROW(ftp_->List(), EFtpError);
}

TEST_F(FtpClientTest, ServerFailuresCarryTheOperationAndTheReason) {
  const fs::path src = local_ / "f.txt";
  WriteTestFile(src, "f");
  ftp_->Connect();
  // The lambdas put off the failing call until it runs inside the try block; inMessage is the name
  // the error has to mention.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* inMessage;
  } cases[] = {
      {"missing directory", [&] { ftp_->ChangeDir("no-existe"); }, "no-existe"},
      {"missing file to delete", [&] { ftp_->Delete("nada.pdf"); }, "nada.pdf"},
      {"missing file to download", [&] { ftp_->Get("nada.pdf", (local_ / "x").string()); },
       "nada.pdf"},
      {"missing local file", [&] { ftp_->Put((local_ / "no-file").string(), "x.txt"); }, "no-file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const EFtpError& e) {
      EXPECT_NE(e.Message().find(c.inMessage), std::string::npos) << e.Message();
    }
  }
  // A failed directory change leaves the current directory where it was, a failed download
  // leaves no local file behind, and the connection goes on working.
  EXPECT_EQ(ftp_->CurrentDir(), "");
  EXPECT_FALSE(fs::exists(local_ / "x"));
  // Checking the requested name alone would miss a leftover under a temporary name, so the whole
  // scratch directory is searched for ".part-".
  for (const auto& e : fs::directory_iterator(local_))
    EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
  ftp_->Put(src.string(), "f.txt");
  EXPECT_TRUE(fs::exists(server_->Root() / "f.txt"));
  fs::remove(server_->Root() / "f.txt");
}

TEST_F(FtpClientTest, FailedDownloadKeepsAnExistingLocalFile) {
  const fs::path target = local_ / "keep.txt";
  WriteTestFile(target, "previous");
  ftp_->Connect();
  // The old content must survive, which rules out truncating the target before the server has
  // agreed to send the file.
  EXPECT_THROW(ftp_->Get("missing.txt", target.string()), EFtpError);
  EXPECT_EQ(ReadTestFile(target), "previous");
}

TEST_F(FtpClientTest, NamesThatLeaveTheDirectoryOrInjectCommandsAreRefusedBeforeSending) {
  fs::create_directories(server_->Root() / "dentro");
  WriteTestFile(server_->Root() / "fuera.txt", "outside");
  const fs::path src = local_ / "evil.txt";
  WriteTestFile(src, "evil");
  ftp_->Connect();
  ftp_->ChangeDir("dentro");
  // The list covers parent steps with either slash, absolute paths, empty segments, an empty name
  // and control characters. CR LF ends a command on an FTP control connection, so the DELE entry
  // would otherwise arrive as a second command.
  const char* bad[] = {"../fuera.txt",  "..",   ".", "/fuera.txt",          "a/../../fuera.txt",
                       "..\\fuera.txt", "a//b", "",  "x\r\nDELE fuera.txt", "tab\tname",
                       "nul\x7f"};
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ftp_->Put(src.string(), name), EFtpError);
    EXPECT_THROW(ftp_->Delete(name), EFtpError);
    EXPECT_THROW(ftp_->Get(name, (local_ / "g").string()), EFtpError);
    EXPECT_THROW(ftp_->MakeDir(name), EFtpError);
  }
  EXPECT_THROW(ftp_->ChangeDir("../.."), EFtpError);
  EXPECT_THROW(ftp_->ChangeDir("a\nb"), EFtpError);
  // This file sits one level above the current directory, so a Put or Delete that got through
  // would change or remove it.
  EXPECT_EQ(ReadTestFile(server_->Root() / "fuera.txt"), "outside");
  EXPECT_TRUE(fs::is_empty(server_->Root() / "dentro"));
  // The loop already asserts that this name raises; here the error itself is examined for its code
  // and for the name it reports.
  try {
    ftp_->Put(src.string(), "../fuera.txt");
  } catch (const EFtpError& e) {
    EXPECT_EQ(e.CurlCode(), 0);
    EXPECT_NE(e.Message().find("../fuera.txt"), std::string::npos) << e.Message();
  }
}

TEST_F(FtpClientTest, BadSettingsAndUnreachableServers) {
  // The rows break one setting at a time: an empty host, a host with a path, a host with a user
  // part, a port above 65535 and a user name with a line break.
  struct Case {
    const char* host;
    int port;
    const char* user;
  } cases[] = {
      {"", 21, "u"},
      {"127.0.0.1/evil", 21, "u"},
      {"user@127.0.0.1", 21, "u"},
      {"127.0.0.1", 70000, "u"},
      {"127.0.0.1", 21, "u\r\nSITE x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    ftp_->Host = c.host;
    ftp_->Port = c.port;
    ftp_->Username = c.user;
    try {
      ftp_->Connect();
      ADD_FAILURE() << "connected";
    } catch (const EFtpError& e) {
      // Zero means that the client's own check of the settings failed, before any connection was
      // tried.
      EXPECT_EQ(e.CurlCode(), 0) << e.Message();
    }
    EXPECT_FALSE(ftp_->Connected());
  }
  // Nobody listens on a port just freed.
  int closedPort = 0;
  {
    // The inner scope matters: the destructor stops this server and waits for its process, so its
    // port is closed before the client tries it.
    FtpTestServer other;
    closedPort = other.Port();
  }
  ftp_->Host = "127.0.0.1";
  // The loop left a user name with a line break behind; without this reset the settings check
  // would fail first and the closed port would not be reached.
  ftp_->Username = FtpTestServer::kUser;
  ftp_->Port = closedPort;
  ftp_->ConnectTimeout = 5;
  try {
    ftp_->Connect();
    ADD_FAILURE() << "connected to a closed port";
  } catch (const EFtpError& e) {
    EXPECT_NE(e.CurlCode(), 0);
    EXPECT_NE(e.Message().find("127.0.0.1"), std::string::npos) << e.Message();
  }
}

TEST_F(FtpClientTest, ReconnectsAfterDisconnectAndIsAComponent) {
  TComponent owner;
  auto* ftp = NewComponent<TZFtpClient>(&owner, "FTP");
  // The lookup ignores case: the component is named "FTP" and found as "ftp".
  EXPECT_EQ(owner.FindComponentAs<TZFtpClient>("ftp"), ftp);
  ftp->Host = "127.0.0.1";
  ftp->Port = server_->Port();
  ftp->Username = FtpTestServer::kUser;
  ftp->Password = FtpTestServer::kPassword;
  EXPECT_THROW(ftp->Delete("x"), EFtpError);  // not connected
  // The second round shows that Disconnect leaves the object and its settings fit for another
  // Connect.
  for (int i = 0; i < 2; ++i) {
    ftp->Connect();
    EXPECT_NO_THROW(ftp->List());
    ftp->Disconnect();
  }
  ftp->Disconnect();  // twice is harmless
}

}  // namespace
}  // namespace zn
