// The report's exports (PDF, PNG, RTF, Excel), printing and the preview hand-over.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/report/report.h"
#include "platform/report/report_render.h"
#include "rtl/sys_utils.h"

extern char** environ;

namespace zn {

using namespace report_detail;

namespace {

// A function-local static is built on the first call, so a handler can be registered before this
// file's other statics exist. SetReportPreviewHandler and ShowPreview share this one object
// through the reference.
TReportPreviewHandler& PreviewHandler() {
  static TReportPreviewHandler handler;
  return handler;
}

// False when stat fails, so ExportToPng treats a directory that does not exist yet as a file name.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- RTF -------------------------------------------------------------------------------------

int Twips(double mm) {
  // A twip is 1/1440 inch. An A4 width of 210 mm gives 11905.5 and is rounded to 11906.
  return int(std::lround(mm * 1440.0 / 25.4));
}

// Decodes one UTF-8 sequence at `i`; -1 (and one byte consumed) for an invalid one.
long NextCodePoint(const std::string& s, size_t& i) {
  unsigned char c = s[i];
  // The lead byte tells how many continuation bytes follow. A stray continuation byte, or a lead
  // of 0xF8 and above, fits no pattern and gives -1.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return extra == 0 ? c : -1;
  }
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three continuation
  // bytes. E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
  long cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char cc = s[i + k];
    if ((cc & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is decoded again as a
      // possible start.
      ++i;
      return -1;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += extra + 1;
  return cp;
}

void RtfUnicode(std::string& out, long cp) {
  int16_t signedUnit = int16_t(uint16_t(cp));
  out += "\\u" + std::to_string(signedUnit) + "?";
}

std::string RtfText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    long cp = NextCodePoint(text, i);
    // Each invalid byte becomes one visible "?" and decoding goes on behind it.
    if (cp < 0) {
      out += '?';
    } else if (cp == '\\' || cp == '{' || cp == '}') {
      out += '\\';
      out += char(cp);
    } else if (cp == '\n') {
      out += "\\line ";
    } else if (cp == '\t') {
      // The space after a control word ends it and is not printed; without it the next letters
      // would be read as part of the word.
      out += "\\tab ";
    } else if (cp < 0x20) {
      // other control characters have no place in the text
    } else if (cp < 0x80) {
      out += char(cp);
    } else if (cp <= 0xFFFF) {
      RtfUnicode(out, cp);
    } else {
      long v = cp - 0x10000;
      RtfUnicode(out, 0xD800 + (v >> 10));
      RtfUnicode(out, 0xDC00 + (v & 0x3FF));
    }
  }
  return out;
}

// ---- Excel -----------------------------------------------------------------------------------

std::string SheetName(const std::string& name) {
  std::string out;
  // Excel refuses these characters in a sheet name. strchr also matches the terminating zero, so a
  // zero byte is dropped as well.
  for (char c : ValidUtf8(name))
    if (!std::strchr("[]:*?/\\", c)) out += c;
  out = Trim(out);
  // At most 31 characters, not cut inside a UTF-8 sequence.
  size_t chars = 0, cut = 0;
  // Only lead bytes count as characters. The loop stops at the lead byte of the 32nd, so cut stays
  // behind the last byte of the 31st.
  for (size_t i = 0; i < out.size(); ++i) {
    if ((static_cast<unsigned char>(out[i]) & 0xC0) != 0x80) {
      if (chars == 31) break;
      ++chars;
    }
    cut = i + 1;
  }
  out.resize(cut);
  return out.empty() ? "Sheet1" : out;
}

// Excel's cell limit is 32767 characters.
std::string CellText(const std::string& text) {
  // The limit is applied to bytes. A string never has more characters than bytes, so the result
  // also keeps within Excel's limit.
  std::string valid = ValidUtf8(text);
  if (valid.size() <= 32767) return valid;
  // valid[cut] is the first byte dropped. While it is a continuation byte the cut moves back, so
  // that no character is split.
  size_t cut = 32767;
  while (cut > 0 && (static_cast<unsigned char>(valid[cut]) & 0xC0) == 0x80) --cut;
  return valid.substr(0, cut);
}

}  // namespace

// Returns the previous handler, so a caller can put it back later.
TReportPreviewHandler SetReportPreviewHandler(TReportPreviewHandler handler) {
  TReportPreviewHandler old = std::move(PreviewHandler());
  PreviewHandler() = std::move(handler);
  return old;
}

bool TReport::ShowPreview() {
  if (!prepared_) PrepareReport();
  // The local copy stays valid even if the handler registers another one while it runs.
  TReportPreviewHandler handler = PreviewHandler();
  if (!handler) return false;
  handler(*this);
  return true;
}

// The PDF is built under a temporary name and renamed only when complete, so a failed export
// leaves an existing file at the path untouched.
void TReport::ExportToPdf(const std::string& path) {
  if (!prepared_) PrepareReport();
  std::string temporary = TemporaryBeside(path);
  try {
    WritePdf(prepared_pages_, temporary, Title, Author, Subject);
  } catch (const EReportError& e) {
    DropTemporary(temporary);
    throw EReportError("Cannot write '" + path + "': " + e.Message());
  }
  CommitTemporary(temporary, path);
}

// The index counts from zero, while the error message counts pages from one.
std::string TReport::RenderPagePng(int pageIndex, double dpi) {
  if (!prepared_) PrepareReport();
  if (pageIndex < 0 || pageIndex >= PreparedPageCount())
    throw EReportError("Page " + std::to_string(pageIndex + 1) + " is not among the " +
                       std::to_string(PreparedPageCount()) + " prepared pages");
  return RenderPng(prepared_pages_[pageIndex], dpi);
}

std::vector<std::string> TReport::ExportToPng(const std::string& target, double dpi) {
  // Written as a negation so that NaN is refused too, and tested before the report is prepared.
  if (!(dpi > 0)) throw EReportError("The resolution must be positive");
  if (!prepared_) PrepareReport();
  std::vector<std::string> written;
  bool directory = IsDirectory(target);
  // Just the first "%d" is replaced by the page number, and a target that is a directory takes
  // precedence over it.
  size_t mark = target.find("%d");
  for (int i = 0; i < PreparedPageCount(); ++i) {
    std::string number = std::to_string(i + 1), path;
    if (directory) {
      path = target + (target.back() == '/' ? "" : "/") + "page-" + number + ".png";
    } else if (mark != std::string::npos) {
      path = target.substr(0, mark) + number + target.substr(mark + 2);
    } else if (i == 0) {
      path = target;
    } else {
      // Without a placeholder the first page keeps the name as given and later ones get a number
      // before the extension: "out/r.png", then "out/r-2.png".
      size_t slash = target.rfind('/');
      size_t dot = target.rfind('.');
      // A dot before the last slash belongs to a directory, so "out.d/report" becomes
      // "out.d/report-2".
      if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = target.size();
      path = target.substr(0, dot) + "-" + number + target.substr(dot);
    }
    // Each page is committed by itself; pages already written stay on disk if a later one throws.
    WriteFileAtomically(path, RenderPng(prepared_pages_[i], dpi));
    written.push_back(path);
  }
  return written;
}

void TReport::ExportToRtf(const std::string& path) {
  if (!prepared_) PrepareReport();
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n";
  // One font entry per family used, in order of appearance.
  std::vector<std::string> fonts;
  // Returns the position of the font in the list, adding it when new. Arial is entered first so
  // that it is font 0, the default named by \deff0.
  auto fontIndex = [&](const std::string& name) {
    for (size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i] == name) return int(i);
    fonts.push_back(name);
    return int(fonts.size() - 1);
  };
  fontIndex("Arial");
  std::string body;
  if (!prepared_pages_.empty()) {
    const TPreparedPage& first = prepared_pages_.front();
    // The paper size comes from the first page and holds for the whole document. Zero margins suit
    // the frames below, which are placed from the page edge.
    body += "\\paperw" + std::to_string(Twips(first.Width)) + "\\paperh" +
            std::to_string(Twips(first.Height)) + "\\margl0\\margr0\\margt0\\margb0" +
            (first.Width > first.Height ? "\\landscape" : "") + "\n";
  }
  for (size_t p = 0; p < prepared_pages_.size(); ++p) {
    if (p > 0) body += "\\pard\\plain\\page\n";
    for (const TPreparedItem& item : prepared_pages_[p].Items) {
      // Only text is exported; lines and images have no counterpart in the RTF.
      if (item.Kind != TPreparedItem::ikText || item.Text.empty()) continue;
      char align = item.HAlign == THAlign::haCenter  ? 'c'
                   : item.HAlign == THAlign::haRight ? 'r'
                                                     : 'l';
      // Each item is a paragraph in its own absolutely positioned frame. The negative \absh asks
      // for an exact height, and \fs counts half points, so 10.5 pt is written as 21.
      body += "{\\pard\\plain\\phpg\\posx" + std::to_string(Twips(item.X)) + "\\pvpg\\posy" +
              std::to_string(Twips(item.Y)) + "\\absw" + std::to_string(Twips(item.W)) + "\\absh-" +
              std::to_string(Twips(item.H)) + "\\q" + align + "\\f" +
              std::to_string(fontIndex(item.Font.Name.empty() ? "Arial" : item.Font.Name)) +
              "\\fs" + std::to_string(int(std::lround(item.Font.Size * 2))) +
              (item.Font.Bold ? "\\b" : "") + (item.Font.Italic ? "\\i" : "") + " " +
              RtfText(item.Text) + "\\par}\n";
    }
  }
  // The font table must precede the text but is complete only after all items have been visited,
  // which is why the body is collected separately.
  rtf += "{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i)
    rtf += "{\\f" + std::to_string(i) + "\\fswiss " + RtfText(fonts[i]) + ";}";
  rtf += "}\n" + body + "\\pard\\plain\\par}\n";
  WriteFileAtomically(path, rtf);
}

// Exports the collected table header and rows, not the drawn pages, so the page layout plays no
// part here.
void TReport::ExportToXlsx(const std::string& path) {
  if (!prepared_) PrepareReport();
  std::string temporary = TemporaryBeside(path);
  lxw_workbook* workbook = workbook_new(temporary.c_str());
  if (!workbook) throw EReportError("Cannot write '" + path + "': the workbook cannot be created");
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, SheetName(Name).c_str());
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  lxw_error failure = LXW_NO_ERROR;
  // Keeps the first error and lets the export run on, so that workbook_close is still reached.
  auto check = [&](lxw_error e) {
    if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR) failure = e;
  };
  lxw_row_t row = 0;
  if (!table_header_.empty()) {
    for (size_t c = 0; c < table_header_.size(); ++c)
      check(worksheet_write_string(sheet, row, lxw_col_t(c), CellText(table_header_[c]).c_str(),
                                   bold));
    ++row;
  }
  for (const auto& cells : table_rows_) {
    if (row >= LXW_ROW_MAX) {
      failure = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
      break;
    }
    // The column follows from the position in the row; an empty text writes nothing but still
    // keeps its column free.
    for (size_t c = 0; c < cells.size(); ++c) {
      if (cells[c].IsNumber)
        check(worksheet_write_number(sheet, row, lxw_col_t(c), cells[c].Number, nullptr));
      else if (!cells[c].Text.empty())
        check(worksheet_write_string(sheet, row, lxw_col_t(c), CellText(cells[c].Text).c_str(),
                                     nullptr));
    }
    ++row;
  }
  // Closing writes the file and frees the workbook with its sheet and format, so it must happen
  // after a failure too. Its own error counts only if nothing failed earlier.
  lxw_error closed = workbook_close(workbook);
  if (failure == LXW_NO_ERROR) failure = closed;
  if (failure != LXW_NO_ERROR) {
    DropTemporary(temporary);
    throw EReportError("Cannot write '" + path + "': " + lxw_strerror(failure));
  }
  CommitTemporary(temporary, path);
}

namespace {

// The full path of `program` on PATH; empty when it is not there.
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // With <= a trailing colon still yields a last, empty entry, which like any empty PATH entry
  // means the current directory.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + program;
    // Directories usually pass the X_OK test as well, so they are excluded separately.
    if (access(candidate.c_str(), X_OK) == 0 && !IsDirectory(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

void TReport::Print(const std::string& printerName) {
  if (!prepared_) PrepareReport();
  std::string lp = FindOnPath("lp");
  if (lp.empty())
    throw EReportError("Cannot print: the print command 'lp' was not found (install CUPS)");

  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/zn-report-XXXXXX.pdf";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemps fills in the X's in place, hence the writable, zero-terminated copy. The 4 is the
  // length of ".pdf", which must stay as it is.
  int fd = mkstemps(name.data(), 4);
  if (fd < 0) throw EReportError(std::string("Cannot print: ") + std::strerror(errno));
  close(fd);
  std::string pdf(name.data());
  // Deletes the PDF on every way out, including exceptions. On the normal path this happens after
  // waitpid, when lp no longer needs the file.
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } remove{pdf};
  try {
    WritePdf(prepared_pages_, pdf, Title, Author, Subject);
  } catch (const EReportError& e) {
    throw EReportError("Cannot print: " + e.Message());
  }

  // The printer name travels as one argument; no shell sees it.
  std::vector<std::string> args{"lp"};
  if (!printerName.empty()) {
    args.push_back("-d");
    args.push_back(printerName);
  }
  args.push_back(pdf);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here until the process is
  // started.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw EReportError(std::string("Cannot print: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child drops the read end, sends both standard output and error into the pipe, then closes
  // the spare descriptor. The dup2 calls must come before that last close.
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, lp.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading; otherwise read would never report the
  // end of the output.
  close(pipeFds[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[512];
    ssize_t n;
    // Reads to the end before waiting, since lp would block on a full pipe and never exit. A read
    // interrupted by a signal is repeated.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) output.append(buffer, size_t(n));
  }
  close(pipeFds[0]);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0)
    throw EReportError("Cannot print: " + lp + " could not be started: " + std::strerror(spawned));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // WEXITSTATUS has a meaning only after a normal exit, so a death by signal is told apart first.
  // The captured output goes into the message.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string why = WIFEXITED(status)
                          ? "exited with status " + std::to_string(WEXITSTATUS(status))
                          : std::string("was stopped by a signal");
    throw EReportError("Printing failed: lp " + why + ": " + Trim(output));
  }
}

}  // namespace zn
