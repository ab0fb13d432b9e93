// sqlparser_bench CORPUS [--min-seconds S] [--no-sweep]
//
// CORPUS holds statements separated by a line holding only "--". For every statement the
// program first checks (untimed) that the tokens of its raw scan join back to its text and that
// parsing it writes back its normalised text; every statement that fails is reported (a
// statement the tokenizer refuses, such as one with an unterminated literal, with the
// tokenizer's message) and left out of the timed passes.
// Then it times, over the statements that passed (median of 5 measurements of at least S/5
// seconds each):
//   sqlite3_complete   SQLite's raw statement scan (each statement gets "\n;" appended, untimed)
//   scan               the tokenizer's scanner alone (TSQLScanner, no copies)
//   tokenize           TBasicSQLParser over the raw text: every token's text copied, events run
//   normalise+tokenize TBasicSQLParser::SetText (FixSQLtext) and the token loop
//   parse+write        TAdvancedSQLParser: normalise, token chain, the statement of the class
//                      its first keyword names (SELECT, INSERT, UPDATE, DELETE) with all its
//                      parts, AsString
// and prints MB/s (10^6 bytes of statement text) and the ratio to sqlite3_complete.
// Unless --no-sweep, it then times statements of 100 to 20,000 tokens (wide select lists) and
// prints microseconds per statement and nanoseconds per token, which stay flat when the cost
// grows linearly.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "rtl/exceptions.h"
#include "sqlparser/sql_statement.h"
#include "sqlparser/sql_token_list.h"
#include "sqlparser/sql_tokenizer.h"

using namespace zn::sqlp;

namespace {

size_t Bytes(const std::vector<std::string>& corpus) {
  size_t n = 0;
  for (const auto& s : corpus) n += s.size();
  return n;
}


using zn::bench::Keep;
using zn::bench::ReadCorpus;

double Measure(const std::function<void()>& pass, double minSeconds) {
  return zn::bench::Measure(pass, minSeconds, /*warmUp=*/true);
}

size_t ScanOnly(const std::string& text) {
  static const TSQLQuoteInfoCollection quotes;
  TSQLScanner scanner(text, quotes, TTokenizerLocale::Default());
  size_t n = 0;
  while (scanner.Next().Kind != stEnd) ++n;
  return n;
}

size_t Tokenize(TBasicSQLParser& p, const std::string& text, bool normalise) {
  if (normalise) {
    p.SetTextRaw("");  // so that SetText normalises even when the text repeats
    p.SetText(text);
  } else {
    p.SetTextRaw(text);
  }
  size_t n = 0;
  while (p.TokenType() != stEnd) {
    n += p.TokenString().size();
    p.NextToken();
  }
  return n;
}

size_t ParseWrite(const std::string& text) {
  TAdvancedSQLParser p;
  p.SetText(text);
  while (p.TokenType() != stEnd) p.NextToken();
  return p.CurrentStatement()->AsString().size();
}

// Untimed checks; returns the number of failing statements and leaves the passing ones in
// `passed`.
int Check(const std::vector<std::string>& corpus, std::vector<std::string>& passed) {
  int failures = 0;
  for (size_t i = 0; i < corpus.size(); ++i) {
    const std::string& s = corpus[i];
    try {
      TBasicSQLParser p;
      std::string joined;
      p.SetTextRaw(s);
      while (p.TokenType() != stEnd) {
        TSQLTokenObj t;
        t.AssignTokenInfo(p);
        joined += t.TokenAsString();
        p.NextToken();
      }
      if (joined != s) {
        ++failures;
        std::printf("statement %zu: its tokens do not join back to its text\n", i + 1);
        continue;
      }
      TAdvancedSQLParser ap;
      ap.SetText(s);
      while (ap.TokenType() != stEnd) ap.NextToken();
      if (ap.CurrentStatement()->AsString() != TBasicSQLParser::FixSQLtext(s)) {
        ++failures;
        std::printf("statement %zu: parse does not write back its normalised text\n", i + 1);
        continue;
      }
      passed.push_back(s);
    } catch (const zn::Exception& e) {
      ++failures;
      std::printf("statement %zu: %s\n", i + 1, e.Message().c_str());
    }
  }
  return failures;
}

// A select of about `tokens` tokens: a wide select list with qualified names, a function call,
// a literal and an IN list.
std::string WideStatement(int tokens) {
  std::string s = "SELECT I.COD_EMPR";
  int n = 4;
  int col = 0;
  while (n < tokens - 40) {
    switch (col % 4) {
      case 0: s += ", I.COL_" + std::to_string(col); n += 5; break;
      case 1: s += ", COALESCE(I.VAL_" + std::to_string(col) + ", 0) AS V" + std::to_string(col); n += 14; break;
      case 2: s += ", 'text " + std::to_string(col) + "'"; n += 3; break;
      default: s += ", :P" + std::to_string(col) + " + 1"; n += 7; break;
    }
    ++col;
  }
  s += "\nFROM NM_INCAP I\nINNER JOIN BI_EMPLE E ON E.COD_EMPR = I.COD_EMPR AND E.COD_EMPL = I.COD_EMPL"
       "\nWHERE I.COD_EMPR = :EMP AND I.TIP_INCA IN ('EG', 'AT', 'LM') -- list\nORDER BY I.FEC_DESD DESC";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS [--min-seconds S] [--no-sweep]\n", argv[0]);
    return 2;
  }
  double minSeconds = 2.0;
  bool sweep = true;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--min-seconds") && i + 1 < argc) minSeconds = std::atof(argv[++i]);
    if (!std::strcmp(argv[i], "--no-sweep")) sweep = false;
  }
  const std::vector<std::string> all = ReadCorpus(argv[1]);
  std::printf("corpus %s: %zu statements, %zu bytes\n", argv[1], all.size(), Bytes(all));
  std::vector<std::string> corpus;
  const int failures = Check(all, corpus);
  const size_t bytes = Bytes(corpus);
  std::printf("round-trip check: %d failing statement(s); timed: %zu statements, %zu bytes\n\n",
              failures, corpus.size(), bytes);

  std::vector<std::string> terminated;
  for (const auto& s : corpus) terminated.push_back(s + "\n;");
  const double tSqlite = Measure([&] {
    size_t n = 0;
    for (const auto& s : terminated) n += size_t(sqlite3_complete(s.c_str()));
    Keep(n);
  }, minSeconds);
  TBasicSQLParser parser;
  struct Row {
    const char* name;
    double seconds;
  };
  std::vector<Row> rows = {
      {"sqlite3_complete", tSqlite},
      {"scan", Measure([&] { for (const auto& s : corpus) Keep(ScanOnly(s)); }, minSeconds)},
      {"tokenize", Measure([&] { for (const auto& s : corpus) Keep(Tokenize(parser, s, false)); }, minSeconds)},
      {"normalise+tokenize", Measure([&] { for (const auto& s : corpus) Keep(Tokenize(parser, s, true)); }, minSeconds)},
      {"parse+write", Measure([&] { for (const auto& s : corpus) Keep(ParseWrite(s)); }, minSeconds)},
  };
  std::printf("%-20s %12s %10s %16s\n", "phase", "ms/pass", "MB/s", "vs sqlite3_complete");
  for (const Row& r : rows) {
    std::printf("%-20s %12.3f %10.1f %15.2fx\n", r.name, r.seconds * 1e3, bytes / r.seconds / 1e6,
                tSqlite / r.seconds);
  }

  if (sweep) {
    std::printf("\nsize sweep (one statement; median per statement)\n");
    std::printf("%8s %8s | %10s %8s | %10s %8s | %10s %8s | %10s %8s\n", "tokens", "bytes",
                "scan us", "ns/tok", "tok us", "ns/tok", "norm us", "ns/tok", "parse us", "ns/tok");
    for (int target : {100, 1000, 5000, 10000, 20000}) {
      const std::string s = WideStatement(target);
      const size_t tokens = ScanOnly(s);
      const double a = Measure([&] { Keep(ScanOnly(s)); }, minSeconds / 2);
      const double b = Measure([&] { Keep(Tokenize(parser, s, false)); }, minSeconds / 2);
      const double c = Measure([&] { Keep(TBasicSQLParser::FixSQLtext(s).size()); }, minSeconds / 2);
      const double d = Measure([&] { Keep(ParseWrite(s)); }, minSeconds / 2);
      std::printf("%8zu %8zu | %10.1f %8.1f | %10.1f %8.1f | %10.1f %8.1f | %10.1f %8.1f\n",
                  tokens, s.size(), a * 1e6, a * 1e9 / tokens, b * 1e6, b * 1e9 / tokens, c * 1e6,
                  c * 1e9 / tokens, d * 1e6, d * 1e9 / tokens);
    }
  }
  // The failing statements were reported above; like the SELECT benchmark, the run is a
  // measurement and succeeds.
  return 0;
}
