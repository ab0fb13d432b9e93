// Drawing of prepared pages with cairo and pango, shared by the layout (text heights) and the
// exports. Internal to platform/report.
#pragma once

#include <string>
#include <vector>

#include "platform/report/report.h"

namespace zn::report_detail {

// Inner gap between a memo's box and its text (mm).
constexpr double kTextPadX = 0.5;
constexpr double kTextPadY = 0.3;

// Height (mm) that `text` takes in `font` in a box `width` mm wide (padding included).
double MeasureTextHeight(const std::string& text, const TReportFont& font, double width,
                         bool wordWrap);

// PNG bytes of one page at `dpi`.
std::string RenderPng(const TPreparedPage& page, double dpi);

// Writes every page to a PDF file at `path` (the file is written directly; the caller handles
// the temporary name). EReportError with the reason on failure.
void WritePdf(const std::vector<TPreparedPage>& pages, const std::string& path,
              const std::string& title, const std::string& author, const std::string& subject);

// `text` with every invalid UTF-8 sequence replaced (pango and the writers need valid text).
std::string ValidUtf8(const std::string& text);

// Writes `bytes` to `path` through a temporary file renamed over it. EReportError on failure.
void WriteFileAtomically(const std::string& path, const std::string& bytes);
// A temporary path beside `path` for writers that take a file name; the caller renames it with
// CommitTemporary or removes it with DropTemporary.
std::string TemporaryBeside(const std::string& path);
void CommitTemporary(const std::string& temporary, const std::string& path);
void DropTemporary(const std::string& temporary);

}  // namespace zn::report_detail
