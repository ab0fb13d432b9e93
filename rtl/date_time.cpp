/*
 * Converts between calendar dates, clock times, text and TDateTime, a double that counts days from
 * 1899-12-30 with the time of day as its fraction. Values are taken apart by SplitDateTime, and
 * the civil-date helpers turn day numbers into year, month and day and back. Display text follows
 * the shared FormatSettings, while the ISO pair ignores them. The Try functions answer false and
 * leave the result untouched on bad input; their counterparts raise EConvertError.
 */
#include "rtl/date_time.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <fmt/format.h>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kMinDay = -693593;  // 0001-01-01
constexpr int64_t kMaxDay = 2958465;  // 9999-12-31
constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm, valid for all int years).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is made to start in March, so the leap day falls at its end and needs no special
  // case. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 -
  // 719468 = 0.
  y -= m <= 2;
  // Integer division truncates toward zero, so negative years are shifted first to land in the
  // right 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days gathered so far before dividing by 365; without the corrections the
  // last days of an era would spill into a following year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, so the civil year is one higher
  // for them.
  year = int(yoe + era * 400 + (month <= 2));
}

// The desktop's split of a TDateTime: round to the millisecond, the day truncates toward zero,
// the time of day is the absolute remainder.
struct Split {
  // Carries the sign; ms is the distance from midnight, 0 to 86399999, before day 0 as well.
  int64_t day;
  int64_t ms;
};
Split SplitDateTime(TDateTime dt) {
  // The coarse bound keeps the product below within int64 range. The calendar's own limits are
  // checked separately by CheckDay.
  if (!std::isfinite(dt) || std::fabs(dt) > 1e7) throw EConvertError("Valor de fecha no válido");
  // Rounding the whole value first lets a time just short of midnight carry over: 0.999999999
  // becomes day 1 with ms 0, not day 0 with an impossible 24:00.
  const int64_t total = int64_t(std::llround(dt * double(kMsPerDay)));
  // -1.25 splits into day -1 and 06:00, because the fraction counts forward from midnight even on
  // negative days.
  return {total / kMsPerDay, (total < 0 ? -total : total) % kMsPerDay};
}

void CheckDay(int64_t day) {
  if (day < kMinDay || day > kMaxDay)
    throw EConvertError(fmt::format("Valor de fecha no válido: {}", day));
}

// The names are fixed English texts, independent of FormatSettings. The day tables start on
// Sunday, to match the 0 to 6 index of FormatDateTime.
const char* const kShortDay[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDay[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
const char* const kShortMonth[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonth[] = {"January", "February", "March",     "April",
                                  "May",     "June",     "July",      "August",
                                  "September", "October", "November", "December"};

// Parses an unsigned decimal number of 1..max_digits digits at s[pos]; advances pos.
bool ReadNumber(std::string_view s, size_t& pos, int max_digits, int& value, int* digits = nullptr) {
  int n = 0;
  int v = 0;
  // Stops after max_digits, leaving the rest to the caller: "20245" with a limit of 4 gives 2024
  // and leaves pos on the "5". The limit also keeps v from overflowing.
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && n < max_digits) {
    v = v * 10 + (s[pos] - '0');
    ++pos;
    ++n;
  }
  if (n == 0) return false;
  value = v;
  if (digits) *digits = n;
  return true;
}

// "hh:nn[:ss[.fff...]]" from pos to the end of s.
bool ReadTime(std::string_view s, size_t pos, TDateTime& time) {
  int h, n, sec = 0, ms = 0;
  if (!ReadNumber(s, pos, 2, h) || pos >= s.size() || s[pos] != ':') return false;
  ++pos;
  if (!ReadNumber(s, pos, 2, n)) return false;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!ReadNumber(s, pos, 2, sec)) return false;
    if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
      ++pos;
      // ".5" gives 500 ms and ".1234" gives 123: the scale reaches 0 after three digits, so
      // further ones are read but add nothing.
      int scale = 100;
      size_t start = pos;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        ms += (s[pos] - '0') * scale;
        scale /= 10;
        ++pos;
      }
      if (pos == start) return false;
    }
  }
  // Text left over after the time, an am/pm marker included, makes the whole value invalid.
  if (pos != s.size()) return false;
  return TryEncodeTime(h, n, sec, ms, time);
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || year < 1 || year > 9999)
    throw EConvertError(fmt::format("Mes no válido: {}/{}", year, month));
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // Month and year are tested before DaysInMonth is called, because that function raises on them
  // where this one must answer false.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  result = TDateTime(DaysFromCivil(year, month, day) + kUnixEpochDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Fecha no válida");
  return r;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  const Split s = SplitDateTime(dt);
  CheckDay(s.day);
  CivilFromDays(s.day - kUnixEpochDay, year, month, day);
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
      msec > 999)
    return false;
  // Noon is 43200000 / 86400000 = 0.5. The ranges checked above keep the product well within int.
  result = double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / double(kMsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Hora no válida");
  return r;
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  int64_t ms = SplitDateTime(dt).ms;
  msec = int(ms % 1000);
  ms /= 1000;
  sec = int(ms % 60);
  ms /= 60;
  min = int(ms % 60);
  hour = int(ms / 60);
}

TDateTime DateOf(TDateTime dt) { return TDateTime(SplitDateTime(dt).day); }

TDateTime TimeOf(TDateTime dt) { return double(SplitDateTime(dt).ms) / double(kMsPerDay); }

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  const double t = std::fabs(time - std::trunc(time));
  const double d = std::trunc(date);
  // On negative days the time is subtracted, the inverse of SplitDateTime: day -1 with 0.25 gives
  // -1.25, not -0.75.
  return d < 0 ? d - t : d + t;
}

TDateTime IncMonth(TDateTime dt, int months) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  // Months are counted from zero so that division and remainder give year and month. 31 January
  // 2024 plus one month: 24288 + 1 = 24289, hence year 2024, remainder 1, February.
  int64_t total = int64_t(y) * 12 + (m - 1) + months;
  const int ny = int(total / 12);
  const int nm = int(total % 12) + 1;
  if (ny < 1 || ny > 9999) throw EConvertError("Fecha no válida");
  // The day is cut to the length of the target month, so 31 January 2024 becomes 29 February.
  // IncYear relies on this for 29 February too.
  d = std::min(d, DaysInMonth(ny, nm));
  return ComposeDateTime(EncodeDate(ny, nm, d), TimeOf(dt));
}

TDateTime IncYear(TDateTime dt, int years) { return IncMonth(dt, years * 12); }

int DayOfWeek(TDateTime dt) {
  const int64_t day = SplitDateTime(dt).day;
  CheckDay(day);
  // 1 is Sunday and 7 Saturday. Day 0 gives 693594 % 7 = 6, plus 1 is 7, a Saturday; the offset
  // keeps the remainder from going negative down to kMinDay.
  return int((day + 693594) % 7) + 1;
}

int YearOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return y;
}
int MonthOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return m;
}
int DayOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return d;
}

TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // The second is capped at 59 because the system may report 60 for a leap second, which
  // EncodeTime refuses.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                    int(ts.tv_nsec / 1000000));
}

TDateTime Date() { return DateOf(Now()); }

std::string DateToStr(TDateTime dt) { return FormatDateTime(FormatSettings().ShortDateFormat, dt); }

std::string DateTimeToStr(TDateTime dt) {
  std::string r = DateToStr(dt);
  // Midnight is written as the date alone.
  if (SplitDateTime(dt).ms != 0) r += ' ' + FormatDateTime(FormatSettings().LongTimeFormat, dt);
  return r;
}

std::string FormatDateTime(std::string_view format, TDateTime dt) {
  const Split sp = SplitDateTime(dt);
  CheckDay(sp.day);
  int y, mo, d;
  CivilFromDays(sp.day - kUnixEpochDay, y, mo, d);
  const int ms = int(sp.ms % 1000), sec = int(sp.ms / 1000 % 60), mi = int(sp.ms / 60000 % 60),
            h = int(sp.ms / 3600000);
  const int dow = int((sp.day + 693594) % 7);
  const TFormatSettings& fs = FormatSettings();

  // The 12-hour clock applies when the format holds an am/pm marker anywhere.
  bool twelve = false;
  // The marker usually follows the hours, so it has to be found before h is written: "hh:nn am/pm"
  // at 15:05 gives "03:05 pm".
  for (size_t i = 0; i + 1 < format.size(); ++i) {
    if ((format[i] == 'a' || format[i] == 'A') &&
        (StartsText("am/pm", format.substr(i)) || StartsText("a/p", format.substr(i)) ||
         StartsText("ampm", format.substr(i))))
      twelve = true;
  }

  std::string out;
  char last = 0;  // last date/time token letter, for the minute reading of m after h
  size_t i = 0;
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < format.size() && (format[i + n] | 0x20) == c) ++n;
    return n;
  };
  auto two = [](int v) { return fmt::format("{:02d}", v); };
  while (i < format.size()) {
    const char c = format[i];
    const char lc = char(c | 0x20);
    // Quoted text is copied without its quotes; a missing closing quote takes the rest of the
    // format.
    if (c == '"' || c == '\'') {
      size_t j = format.find(c, i + 1);
      if (j == std::string_view::npos) j = format.size();
      out.append(format.substr(i + 1, j - i - 1));
      i = std::min(j + 1, format.size());
      continue;
    }
    if (c == '/') {
      out += fs.DateSeparator;
      ++i;
      continue;
    }
    if (c == ':') {
      out += fs.TimeSeparator;
      ++i;
      continue;
    }
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      out += c;
      ++i;
      continue;
    }
    if (lc == 'a') {
      std::string_view rest = format.substr(i);
      const bool pm = h >= 12;
      if (StartsText("am/pm", rest)) {
        out += pm ? "pm" : "am";
        // The case of the marker's first letter decides the case of the output, replacing the two
        // letters just added.
        if (rest[0] == 'A') out = out.substr(0, out.size() - 2) + (pm ? "PM" : "AM");
        i += 5;
      } else if (StartsText("a/p", rest)) {
        out += rest[0] == 'A' ? (pm ? 'P' : 'A') : (pm ? 'p' : 'a');
        i += 3;
      } else if (StartsText("ampm", rest)) {
        out += pm ? "PM" : "AM";
        i += 4;
      } else {
        out += c;
        ++i;
      }
      continue;
    }
    const size_t n = run(lc);
    switch (lc) {
      case 'y':
        // One or two letters write the last two digits, three or more write four: 2024 is "24" for
        // "yy" and "2024" for "yyyy".
        out += n <= 2 ? two(y % 100) : fmt::format("{:04d}", y);
        break;
      case 'm':
        // In "hh:mm" the m means minutes. It then becomes the last token itself, so a second m in
        // the format is a month again.
        if (last == 'h') {
          out += n == 1 ? std::to_string(mi) : two(mi);
        } else if (n == 1) {
          out += std::to_string(mo);
        } else if (n == 2) {
          out += two(mo);
        } else if (n == 3) {
          out += kShortMonth[mo - 1];
        } else {
          out += kLongMonth[mo - 1];
        }
        break;
      case 'd':
        // Five or more letters write the whole short date through a nested call, so
        // ShortDateFormat must not itself hold "ddddd" or "c".
        if (n == 1) out += std::to_string(d);
        else if (n == 2) out += two(d);
        else if (n == 3) out += kShortDay[dow];
        else if (n == 4) out += kLongDay[dow];
        else out += FormatDateTime(fs.ShortDateFormat, dt);
        break;
      case 'h': {
        int hh = h;
        if (twelve) {
          // Hours 0 and 12 both show as 12 on the 12-hour clock.
          hh = h % 12;
          if (hh == 0) hh = 12;
        }
        out += n == 1 ? std::to_string(hh) : two(hh);
        break;
      }
      case 'n':
        out += n == 1 ? std::to_string(mi) : two(mi);
        break;
      case 's':
        out += n == 1 ? std::to_string(sec) : two(sec);
        break;
      case 'z':
        // 7 ms is "7" with one or two letters and "007" with three or more.
        out += n < 3 ? std::to_string(ms) : fmt::format("{:03d}", ms);
        break;
      case 'c':
        out += FormatDateTime(fs.ShortDateFormat, dt);
        if (sp.ms != 0) out += ' ' + FormatDateTime(fs.LongTimeFormat, dt);
        break;
      case 't':
        out += FormatDateTime(n == 1 ? "hh:nn" : std::string_view(fs.LongTimeFormat), dt);
        break;
      default:
        out.append(format.substr(i, n));
        break;
    }
    // Separators, literals and the c, t and am/pm tokens leave last unchanged, so the colon in
    // "hh:mm" does not break the link to the hour.
    if (lc == 'h' || lc == 'd' || lc == 'y' || lc == 'n' || lc == 's' || lc == 'z' ||
        lc == 'm')
      last = lc;
    i += n;
  }
  return out;
}

bool TryStrToDate(std::string_view text, TDateTime& result) {
  const std::string t = Trim(text);
  const TFormatSettings& fs = FormatSettings();
  // Field order from the short date format: the order in which d, m and y first appear.
  std::string order;
  for (char c : fs.ShortDateFormat) {
    const char lc = char(c | 0x20);
    if ((lc == 'd' || lc == 'm' || lc == 'y') && order.find(lc) == std::string::npos)
      order += lc;
  }
  // "dd/mm/yyyy" yields "dmy"; a format that lacks one of the three letters falls back to that
  // order.
  if (order.size() != 3) order = "dmy";
  const std::string_view s(t);
  size_t pos = 0;
  int values[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int count = 0;
  while (count < 3) {
    if (!ReadNumber(s, pos, 4, values[count], &digits[count])) return false;
    ++count;
    if (pos < s.size() && s[pos] == fs.DateSeparator && count < 3) {
      ++pos;
      continue;
    }
    // Any other character ends the date part. A separator with no number after it, as in "31/12/",
    // fails at the next read.
    break;
  }
  if (count < 2) return false;
  int y = 0, m = 0, d = 0;
  if (count == 2) {  // no year: the current year, as on the desktop
    std::string o2 = order;
    // Drops the year and keeps the order of the other two: "ymd" becomes "md".
    o2.erase(o2.find('y'), 1);
    y = YearOf(Now());
    for (int k = 0; k < 2; ++k) {
      if (digits[k] > 2) return false;
      (o2[k] == 'd' ? d : m) = values[k];
    }
  } else {
    for (int k = 0; k < 3; ++k) {
      switch (order[k]) {
        case 'd': d = values[k]; break;
        case 'm': m = values[k]; break;
        default:
          y = values[k];
          // 49 becomes 2049 and 50 becomes 1950. The number of digits decides, so "0049" stays the
          // year 49.
          if (digits[k] <= 2) y += y < 50 ? 2000 : 1900;
          break;
      }
      if (order[k] != 'y' && digits[k] > 2) return false;
    }
  }
  TDateTime date;
  if (!TryEncodeDate(y, m, d, date)) return false;
  if (pos == s.size()) {
    result = date;
    return true;
  }
  // Only blanks may stand between date and time, and what follows must be a complete time.
  if (s[pos] != ' ') return false;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  TDateTime time;
  if (!ReadTime(s, pos, time)) return false;
  result = ComposeDateTime(date, time);
  return true;
}

TDateTime StrToDate(std::string_view text) {
  TDateTime r;
  if (!TryStrToDate(text, r)) throw EConvertError(fmt::format("'{}' no es una fecha válida", text));
  return r;
}

TDateTime StrToDateDef(std::string_view text, TDateTime def) {
  TDateTime r;
  return TryStrToDate(text, r) ? r : def;
}

std::string DateTimeToIso(TDateTime dt) {
  Split sp = SplitDateTime(dt);
  // Round to the second; a time that rounds up to 24:00 moves to the next day.
  int64_t sec = (sp.ms + 500) / 1000;
  int64_t day = sp.day;
  // 23:59:59.600 rounds to 86400 seconds and is written as the next day without a time.
  if (sec >= 86400) {
    sec -= 86400;
    day += 1;  // the calendar's next day, also before day 0
  }
  CheckDay(day);
  int y, m, d;
  CivilFromDays(day - kUnixEpochDay, y, m, d);
  std::string r = fmt::format("{:04d}-{:02d}-{:02d}", y, m, d);
  if (sec != 0)
    r += fmt::format(" {:02d}:{:02d}:{:02d}", sec / 3600, sec / 60 % 60, sec % 60);
  return r;
}

bool TryIsoToDateTime(std::string_view text, TDateTime& result) {
  // The trailing Z is dropped without any zone conversion; a numeric offset such as "+02:00" is
  // refused by ReadTime.
  std::string_view s = text;
  if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) s.remove_suffix(1);
  size_t pos = 0;
  int y, m, d, n;
  // The year needs exactly four digits, while month and day may have one: "2024-3-5" is accepted.
  if (!ReadNumber(s, pos, 4, y, &n) || n != 4 || pos >= s.size() || s[pos] != '-') return false;
  ++pos;
  if (!ReadNumber(s, pos, 2, m) || pos >= s.size() || s[pos] != '-') return false;
  ++pos;
  if (!ReadNumber(s, pos, 2, d)) return false;
  TDateTime date;
  if (!TryEncodeDate(y, m, d, date)) return false;
  if (pos == s.size()) {
    result = date;
    return true;
  }
  if (s[pos] != ' ' && s[pos] != 'T' && s[pos] != 't') return false;
  TDateTime time;
  if (!ReadTime(s, pos + 1, time)) return false;
  result = ComposeDateTime(date, time);
  return true;
}

TDateTime IsoToDateTime(std::string_view text) {
  TDateTime r;
  if (!TryIsoToDateTime(text, r))
    throw EConvertError(fmt::format("'{}' no es una fecha y hora válida", text));
  return r;
}

}  // namespace zn
