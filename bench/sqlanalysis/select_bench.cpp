// sqlanalysis_bench CORPUS [--min-seconds S] [--no-sweep] [--json]
//
// CORPUS holds statements separated by a line holding only "--". For every statement the
// program first checks (untimed) that parsing it and writing it back gives its normalised text;
// every statement whose parse raises or whose write-back differs is reported.
// Then it times, over the whole corpus (median of 5 measurements of at least S/5 seconds each):
//   parse        normalise, tokenize, build the statement with all its parts
//   parse+write  the same, then the statement's text written back from its tokens
//   analyse      the join analyser: whole parse, main table, tables, field names, clause texts
// and prints MB/s (10^6 bytes of statement text) and statements per second. With --json it also
// prints one JSON line per phase in the peers' result format (peer "zn-sqlparser").
// Unless --no-sweep, it then times single statements of 100 to 20,000 tokens and prints
// microseconds per statement and nanoseconds per token (flat when the cost grows linearly).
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
#include "sqlanalysis/zsql_parser.h"
#include "sqlparser/select_statement.h"

using namespace zn::sqlp;

namespace {

using zn::bench::Keep;
using zn::bench::ReadCorpus;

double Measure(const std::function<void()>& pass, double minSeconds) {
  return zn::bench::Measure(pass, minSeconds, /*warmUp=*/false);
}

// Parses one statement; with `write`, also writes it back. Parse errors count as done work.
size_t Parse(const std::string& text, bool write) {
  TAdvancedSQLParser parser;
  try {
    parser.SetText(text);
    while (parser.TokenType() != stEnd) parser.NextToken();
  } catch (const zn::Exception&) {
    return 0;
  }
  return write ? parser.CurrentStatement()->AsString().size() : size_t(parser.TokenCount());
}

size_t Analyse(const std::string& text) {
  TZSQLParser parser;
  try {
    parser.SQLText().SetText(text);
    parser.DoTotalParse();
  } catch (const zn::Exception&) {
    return 0;
  }
  size_t n = parser.MainTable().size() + parser.Tablas().Items.size() + parser.FieldNames().size();
  n += parser.SQLClauses().FromString().size() + parser.SQLClauses().JoinString().size();
  n += parser.SQLClauses().WhereString().size();
  return n;
}

std::string FirstLine(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_first_of("\r\n", b);
  std::string line = s.substr(b, e == std::string::npos ? std::string::npos : e - b);
  return line.substr(0, 70);
}

void JsonString(const std::string& s) {
  std::putchar('"');
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      std::printf("\\%c", c);
    } else if (c < 0x20) {
      std::printf("\\u%04x", c);
    } else {
      std::putchar(c);
    }
  }
  std::putchar('"');
}

// A statement of about `tokens` tokens: a wide select list, joins and a long condition.
std::string SweepStatement(int tokens) {
  // Built with appends only (g++ 12 warns falsely on "literal" + std::string at -O3).
  std::string s = "SELECT I.COD_EMPR, I.RMT_INCA";
  int n = 6;
  for (int i = 0; n < tokens * 2 / 5; ++i) {
    const std::string k = std::to_string(i);
    s.append(", I.F").append(k).append(" AS A").append(k);
    n += 8;
  }
  s.append("\nFROM NM_INCAP I");
  n += 5;
  for (int j = 0; n < tokens * 3 / 5; ++j) {
    const std::string k = std::to_string(j);
    s.append("\nLEFT JOIN NM_T").append(k).append(" T").append(k).append(" ON T").append(k);
    s.append(".COD_EMPR = I.COD_EMPR");
    n += 16;
  }
  s.append("\nWHERE I.COD_EMPR = :P");
  n += 8;
  for (int j = 0; n < tokens; ++j) {
    const std::string k = std::to_string(j);
    s.append(" AND (I.X").append(k).append(" IN (1, 2) OR I.Y").append(k).append(" = 'a')");
    n += 24;
  }
  return s;
}

int CountTokens(const std::string& s) {
  TBasicSQLParser p;
  p.SetTextRaw(s);
  while (p.TokenType() != stEnd) p.NextToken();
  return p.TokenCount();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS [--min-seconds S] [--no-sweep] [--json]\n", argv[0]);
    return 2;
  }
  double minSeconds = 2.0;
  bool sweep = true;
  bool json = false;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--no-sweep")) sweep = false;
    if (!std::strcmp(argv[i], "--json")) json = true;
    if (!std::strcmp(argv[i], "--min-seconds") && i + 1 < argc) minSeconds = std::atof(argv[++i]);
  }
  RegisterDefaultStatementClasses();
  const std::vector<std::string> corpus = ReadCorpus(argv[1]);
  size_t bytes = 0;
  for (const auto& s : corpus) bytes += s.size();

  // Untimed check: parse and write back.
  struct Failure {
    size_t index;
    std::string what;
  };
  std::vector<Failure> failures;
  for (size_t i = 0; i < corpus.size(); ++i) {
    TAdvancedSQLParser parser;
    try {
      parser.SetText(corpus[i]);
      while (parser.TokenType() != stEnd) parser.NextToken();
      if (parser.CurrentStatement()->AsString() != parser.Text()) {
        failures.push_back({i, "write-back differs from the normalised text"});
      }
    } catch (const zn::Exception& e) {
      failures.push_back({i, e.what()});
    }
  }
  std::printf("corpus %s: %zu statements, %zu bytes; %zu do not parse and write back\n", argv[1],
              corpus.size(), bytes, failures.size());
  for (const Failure& f : failures) {
    std::printf("  #%zu %s\n     %s\n", f.index + 1, FirstLine(corpus[f.index]).c_str(),
                f.what.c_str());
  }

  struct Phase {
    const char* name;
    std::function<void()> pass;
  } phases[] = {
      {"parse",
       [&] {
         for (const auto& s : corpus) Keep(Parse(s, false));
       }},
      {"parse+write",
       [&] {
         for (const auto& s : corpus) Keep(Parse(s, true));
       }},
      {"analyse",
       [&] {
         for (const auto& s : corpus) Keep(Analyse(s));
       }},
  };
  std::printf("\n%-12s %10s %12s %12s\n", "phase", "MB/s", "stmts/s", "ms/pass");
  for (const Phase& p : phases) {
    const double t = Measure(p.pass, minSeconds);
    std::printf("%-12s %10.2f %12.0f %12.3f\n", p.name, double(bytes) / t / 1e6,
                double(corpus.size()) / t, t * 1e3);
    if (json) {
      std::printf("{\"kind\": \"result\", \"peer\": \"zn-sqlparser\", \"phase\": ");
      JsonString(p.name);
      std::printf(
          ", \"stmts\": %zu, \"ok\": %zu, \"fail\": %zu, \"bytes\": %zu, "
          "\"median_s\": %.9g, \"mb_per_s\": %.6g, \"stmts_per_s\": %.6g}\n",
          corpus.size(), corpus.size() - failures.size(), failures.size(), bytes, t,
          double(bytes) / t / 1e6, double(corpus.size()) / t);
    }
  }

  if (sweep) {
    std::printf("\nsize sweep (one statement; median per statement)\n");
    std::printf("%8s %14s %12s %14s %12s\n", "tokens", "parse us", "ns/token", "write us",
                "ns/token");
    for (int tokens : {100, 1000, 10000, 20000}) {
      const std::string s = SweepStatement(tokens);
      const int real = CountTokens(s);
      const double a = Measure([&] { Keep(Parse(s, false)); }, minSeconds / 2);
      const double b = Measure([&] { Keep(Parse(s, true)); }, minSeconds / 2);
      std::printf("%8d %14.1f %12.1f %14.1f %12.1f\n", real, a * 1e6, a * 1e9 / real, b * 1e6,
                  b * 1e9 / real);
    }
  }
  return 0;
}
