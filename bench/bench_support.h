// What the parser benchmarks share: reading a corpus file, timing a pass, keeping work observable.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zn::bench {

// The statements of a corpus file: separated by a line holding only "--" (a CR before its LF is
// allowed); the separator's own line break is not part of either statement, blank statements are
// skipped. An unreadable file ends the program with status 2.
inline std::vector<std::string> ReadCorpus(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string all = ss.str();
  std::vector<std::string> out;
  std::string current;
  bool first = true;
  auto push = [&] {
    if (current.find_first_not_of(" \t\r\n\f\v") != std::string::npos) out.push_back(current);
    current.clear();
    first = true;
  };
  size_t pos = 0;
  while (pos <= all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    std::string bare = line;
    if (!bare.empty() && bare.back() == '\r') bare.pop_back();
    if (bare == "--") {
      push();
    } else {
      if (!first) current += '\n';
      current += line;
      first = false;
    }
    pos = end + 1;
  }
  push();
  return out;
}

// Keeps the timed work observable, so the optimiser cannot drop it.
inline volatile size_t gSink = 0;
inline void Keep(size_t n) {
  gSink = gSink + n;
}

// Median seconds per pass of `pass` over 5 measurements of at least `minSeconds` / 5 each, after
// one untimed pass when `warmUp`.
inline double Measure(const std::function<void()>& pass, double minSeconds, bool warmUp) {
  using Clock = std::chrono::steady_clock;
  if (warmUp) pass();
  const double perMeasurement = minSeconds / 5;
  int n = 1;
  for (;;) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) pass();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (s >= perMeasurement || n > (1 << 24)) break;
    n = s <= 0 ? n * 10 : std::max(n + 1, int(n * perMeasurement / s * 1.2));
  }
  std::vector<double> times;
  for (int m = 0; m < 5; ++m) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) pass();
    times.push_back(std::chrono::duration<double>(Clock::now() - t0).count() / n);
  }
  std::sort(times.begin(), times.end());
  return times[2];
}

}  // namespace zn::bench
