/*
 * Checks how the host's command line becomes a THostOptions, which inputs make ParseOptions throw,
 * and what the usage text must mention. Two neighbouring helpers are covered as well: the reader
 * of a password file, and the access token with its comparison. The tests share no state; the
 * password one writes its file in a folder under ZN_TEST_TMP, or /tmp when that is not set.
 */
#include "webhost/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rtl/exceptions.h"
#include "webhost/access_token.h"

namespace zn::webhost {
namespace {

TEST(Options, ParsesEveryOptionInBothForms) {
  // Values come both as a separate argument and after "=", and may hold spaces, quotes or a
  // further "=", as the --params value does.
  THostOptions o = ParseOptions({"--db", "x.db", "--user=ana", "--password", "p w", "--company",
                                 "2", "--port=0", "--params", "\"AND a = 1\" X"});
  EXPECT_EQ(o.Db, "x.db");
  EXPECT_EQ(o.User, "ana");
  ASSERT_TRUE(o.Password.has_value());
  EXPECT_EQ(*o.Password, "p w");
  EXPECT_EQ(o.Company, "2");
  EXPECT_EQ(o.Port, 0);
  EXPECT_EQ(o.Params, "\"AND a = 1\" X");
  EXPECT_EQ(ParseOptions({}).Port, 8080);
  EXPECT_FALSE(ParseOptions({}).Password.has_value());
  EXPECT_TRUE(ParseOptions({"--password="}).Password.has_value());  // an empty password is given
  // The company is kept as a normalised number, so "007" and "7" name the same one.
  EXPECT_EQ(ParseOptions({"--company", "007"}).Company, "7");
}

TEST(Options, UsageListsEveryOption) {
  const std::string usage = UsageText();
  // The line break and two spaces before the name, and the space after it, require an entry of its
  // own: a mention inside another option's description does not count.
  for (const char* name : {"--db", "--pg", "--user", "--password", "--company", "--port",
                           "--params", "--library", "--help"})
    EXPECT_NE(usage.find(std::string("\n  ") + name + " "), std::string::npos) << name;
}

TEST(Options, RefusesBadInput) {
  // Covers values that are no number or out of range (70000 is above 65535, the highest port), a
  // missing value, --db together with --pg, an unknown option, a bare argument, and a company with
  // a trailing space.
  const std::vector<std::vector<std::string>> bad = {
      {"--port", "http"},         {"--port", "70000"}, {"--port", "-1"},    {"--port"},
      {"--db", "a", "--pg", "b"}, {"--verbose"},       {"db.sqlite"},       {"--company", "abc"},
      {"--company", ""},          {"--company", "0"},  {"--company", "-1"}, {"--company", "99999"},
      {"--company", "1 "},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0]);
    EXPECT_THROW(ParseOptions(args), Exception);
  }
}

TEST(Options, PasswordFileGivesItsFirstLine) {
  const char* tmp = std::getenv("ZN_TEST_TMP");
  std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp") / "webhost-options";
  std::filesystem::create_directories(dir);
  // The first line ends in CR LF, so the CR has to be dropped along with the line feed.
  std::ofstream(dir / "p.password") << "s3cret\r\nsecond\n";
  EXPECT_EQ(ReadPasswordFile((dir / "p.password").string()).value_or("?"), "s3cret");
  EXPECT_FALSE(ReadPasswordFile((dir / "missing").string()).has_value());
}

TEST(AccessToken, RandomHexAndComparedWhole) {
  std::string a = NewAccessToken(), b = NewAccessToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_TRUE(TokenEquals(a, a));
  EXPECT_FALSE(TokenEquals(a, b));
  // A token cut by one character or longer by one must fail, so a matching prefix is not enough.
  EXPECT_FALSE(TokenEquals(a, a.substr(0, 31)));
  EXPECT_FALSE(TokenEquals(a, a + "0"));
  EXPECT_FALSE(TokenEquals("", ""));  // no token configured lets nobody in
}

TEST(Options, HelpWarnsThatAPasswordOnTheCommandLineIsSeenByOthers) {
  const std::string usage = UsageText();
  EXPECT_NE(usage.find("lista de procesos"), std::string::npos) << usage;
  EXPECT_NE(usage.find("ZN_PASSWORD"), std::string::npos) << usage;
}

}  // namespace
}  // namespace zn::webhost
