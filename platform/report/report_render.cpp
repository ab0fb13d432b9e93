/*
 * Draws prepared report pages with Cairo and Pango, measures text for the layout, and writes
 * finished files under temporary names. RenderPng and WritePdf each set up a surface scaled so
 * that one user unit is a millimetre, then hand the page to the same DrawPage, which keeps both
 * outputs alike. MeasureTextHeight builds its layouts through the same MakeLayout as the drawing
 * code, so measured heights match what is painted. File output runs from TemporaryBeside through
 * writing to CommitTemporary, or to DropTemporary after a failure.
 */
#include "platform/report/report_render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace zn::report_detail {

namespace {

// A PDF point is 1/72 inch, so an A4 width of 210 mm becomes about 595.3 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

// Lets unique_ptr release both Cairo types, so contexts and surfaces are freed when an exception
// leaves a function.
struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
struct GObjectDeleter {
  void operator()(void* p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter>;

// A layout for `cr`, whose user unit is the millimetre. Hinting is off so that text measures
// the same at every scale (layout, PDF and PNG agree on line breaks).
LayoutPtr MakeLayout(cairo_t* cr, const std::string& text, const TReportFont& font, double width,
                     bool wordWrap, THAlign align) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  PangoContext* context = pango_layout_get_context(layout.get());
  // At 25.4 dots per inch one dot is one millimetre, so font sizes in points come out in user
  // units: 12 pt becomes 12 * 25.4 / 72, about 4.23 mm.
  pango_cairo_context_set_resolution(context, 25.4);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // Glyph positions rounded to whole user units (millimetres here) would space the letters out.
  pango_context_set_round_glyph_positions(context, FALSE);
  // The layout caches what it took from its context, so it must be told about the changes made
  // above.
  pango_layout_context_changed(layout.get());

  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font.Name.empty() ? "Arial" : font.Name.c_str());
  // Pango counts sizes in 1/1024 of a point; rounding after the scaling keeps fractional sizes
  // such as 10.5.
  pango_font_description_set_size(desc, int(std::lround(font.Size * PANGO_SCALE)));
  pango_font_description_set_weight(desc, font.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), desc);
  pango_font_description_free(desc);

  // Pango expects valid UTF-8, so the text is repaired first.
  std::string valid = ValidUtf8(text);
  pango_layout_set_text(layout.get(), valid.data(), int(valid.size()));
  if (wordWrap) {
    // Clamped at zero because a negative width tells Pango not to wrap at all.
    double inner = std::max(0.0, width - 2 * kTextPadX);
    pango_layout_set_width(layout.get(), int(inner * PANGO_SCALE));
    // Breaks between words, and inside a word only when it does not fit on a line by itself.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    // Alignment is set only along with a width; for unwrapped text DrawText shifts the whole
    // layout instead.
    pango_layout_set_alignment(layout.get(), align == THAlign::haCenter  ? PANGO_ALIGN_CENTER
                                             : align == THAlign::haRight ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT);
  }
  return layout;
}

cairo_t* MeasuringContext() {
  // One small surface for the process; text measures do not depend on its size.
  static SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
  // Declared after the surface, so it is destroyed before it. The scale gives it the millimetre
  // unit that MakeLayout expects.
  static CairoPtr cr([] {
    cairo_t* c = cairo_create(surface.get());
    cairo_scale(c, kPointsPerMm, kPointsPerMm);
    return c;
  }());
  return cr.get();
}

// The colour is 0xRRGGBB; Cairo takes each part as a fraction from 0 to 1.
void SetColor(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// Read position in a string that it does not own; the string must outlive the decoding.
struct PngReader {
  const std::string* data;
  size_t pos = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  // A request past the end fails as a whole, so truncated data makes Cairo return a surface in an
  // error state.
  if (r->pos + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data->data() + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WritePngChunk(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Paints background, text and frame in that order, so that neither fill nor text covers the frame.
void DrawText(cairo_t* cr, const TPreparedItem& item) {
  if (item.FillColor != rclNone) {
    SetColor(cr, item.FillColor);
    cairo_rectangle(cr, item.X, item.Y, item.W, item.H);
    cairo_fill(cr);
  }
  if (!item.Text.empty()) {
    LayoutPtr layout = MakeLayout(cr, item.Text, item.Font, item.W, item.WordWrap, item.HAlign);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout.get(), &ink, &logical);
    double textW = double(logical.width) / PANGO_SCALE;
    double textH = double(logical.height) / PANGO_SCALE;
    double x = item.X + kTextPadX;
    // Wrapped text was already aligned inside its width by Pango. For unwrapped text 20 mm wide in
    // an inner width of 46, centring adds 13 and right alignment 26.
    if (!item.WordWrap) {
      double inner = item.W - 2 * kTextPadX;
      if (item.HAlign == THAlign::haCenter) x += (inner - textW) / 2;
      if (item.HAlign == THAlign::haRight) x += inner - textW;
    }
    double y = item.Y + kTextPadY;
    double innerH = item.H - 2 * kTextPadY;
    // Text taller than the box gives a negative shift: centred text then loses its top and bottom
    // to the clip, bottom-aligned text its top.
    if (item.VAlign == TVAlign::vaCenter) y += (innerH - textH) / 2;
    if (item.VAlign == TVAlign::vaBottom) y += innerH - textH;
    // Save and restore confine the clip to the text, so the frame below is drawn unclipped.
    cairo_save(cr);
    cairo_rectangle(cr, item.X, item.Y, item.W, item.H);
    cairo_clip(cr);
    SetColor(cr, item.Font.Color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
  }
  if (item.Frame.Any()) {
    SetColor(cr, rclBlack);
    cairo_set_line_width(cr, item.Frame.Width);
    // Each side is stroked centred on the edge of the box, so half of the line width lies outside
    // it.
    auto line = [&](double x1, double y1, double x2, double y2) {
      cairo_move_to(cr, x1, y1);
      cairo_line_to(cr, x2, y2);
      cairo_stroke(cr);
    };
    double r = item.X + item.W, b = item.Y + item.H;
    if (item.Frame.Top) line(item.X, item.Y, r, item.Y);
    if (item.Frame.Bottom) line(item.X, b, r, b);
    if (item.Frame.Left) line(item.X, item.Y, item.X, b);
    if (item.Frame.Right) line(r, item.Y, r, b);
  }
}

// Collects from the last byte down to the first, so 36 00 00 00 gives 0x36, or 54. The caller must
// make sure that all the bytes exist.
uint32_t LittleEndian(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(s[at + i]);
  return v;
}

// An uncompressed 24- or 32-bit Windows bitmap; nullptr for any other content.
SurfacePtr DecodeBmp(const std::string& b) {
  // 54 bytes cover the file header and the basic info header, so the fixed offsets read below are
  // all inside the string.
  if (b.size() < 54 || b.compare(0, 2, "BM") != 0) return nullptr;
  uint32_t offset = LittleEndian(b, 10, 4);
  int32_t width = int32_t(LittleEndian(b, 18, 4));
  int32_t height = int32_t(LittleEndian(b, 22, 4));
  uint32_t bpp = LittleEndian(b, 28, 2);
  uint32_t compression = LittleEndian(b, 30, 4);
  bool topDown = height < 0;
  // A negative height marks rows stored from top to bottom. It is negated in 64 bits because the
  // smallest int32_t has no positive counterpart.
  int64_t h = topDown ? -int64_t(height) : height;
  if (width <= 0 || width > 20000 || h <= 0 || h > 20000) return nullptr;
  if (!((bpp == 24 && compression == 0) || (bpp == 32 && (compression == 0 || compression == 3))))
    return nullptr;
  // Rows are padded to a multiple of four bytes: three 24-bit pixels take 9 bytes and are stored
  // in 12.
  int64_t stride = (int64_t(width) * (bpp / 8) + 3) / 4 * 4;
  // The offset is compared first, because the unsigned subtraction would wrap if it lay beyond the
  // data.
  if (offset > b.size() || int64_t(b.size() - offset) < stride * h) return nullptr;
  SurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, int(h)));
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Cairo wants a flush before its pixels are touched directly and mark_dirty afterwards.
  cairo_surface_flush(image.get());
  unsigned char* pixels = cairo_image_surface_get_data(image.get());
  int outStride = cairo_image_surface_get_stride(image.get());
  for (int64_t y = 0; y < h; ++y) {
    // Bottom-up files hold the last row first, so output row 0 is read from file row h - 1.
    const char* row = b.data() + offset + (topDown ? y : h - 1 - y) * stride;
    auto* out = reinterpret_cast<uint32_t*>(pixels + y * outStride);
    for (int32_t x = 0; x < width; ++x) {
      const auto* px = reinterpret_cast<const uint8_t*>(row + x * int64_t(bpp / 8));
      // The file stores blue, green, red; Cairo's RGB24 takes 0xRRGGBB in a 32-bit word and
      // ignores the top byte.
      out[x] = (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
    }
  }
  cairo_surface_mark_dirty(image.get());
  return image;
}

void DrawImage(cairo_t* cr, const TPreparedItem& item) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  SurfacePtr image;
  if (item.ImageData.size() >= 8 && item.ImageData.compare(0, 8, kSignature) == 0) {
    // The reader may live on the stack, since Cairo reads the whole stream before the call
    // returns.
    PngReader reader{&item.ImageData};
    image.reset(cairo_image_surface_create_from_png_stream(ReadPng, &reader));
  } else {
    image = DecodeBmp(item.ImageData);
  }
  // An image that cannot be decoded is skipped and the rest of the page is still drawn.
  if (!image || cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return;
  int w = cairo_image_surface_get_width(image.get());
  int h = cairo_image_surface_get_height(image.get());
  if (w <= 0 || h <= 0 || item.W <= 0 || item.H <= 0) return;
  // The smaller ratio fits the whole image without distortion. An image of 200 x 100 pixels in a
  // 40 x 40 mm box is scaled by 0.2 to 40 x 20, and centring moves it down by 10.
  double scale = std::min(item.W / w, item.H / h);
  double x = item.X, y = item.Y;
  if (item.ImageCenter) {
    x += (item.W - w * scale) / 2;
    y += (item.H - h * scale) / 2;
  }
  cairo_save(cr);
  cairo_rectangle(cr, item.X, item.Y, item.W, item.H);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image.get(), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Draws a page on `cr` whose user unit is already the millimetre.
void DrawPage(cairo_t* cr, const TPreparedPage& page) {
  // Items are painted in list order, so later ones cover earlier ones.
  for (const TPreparedItem& item : page.Items) {
    switch (item.Kind) {
      case TPreparedItem::ikText:
        DrawText(cr, item);
        break;
      case TPreparedItem::ikLine:
        SetColor(cr, item.LineColor);
        cairo_set_line_width(cr, item.LineWidth);
        cairo_move_to(cr, item.X, item.Y);
        // For a line, W and H are the offset from its start to its end, not the size of a box.
        cairo_line_to(cr, item.X + item.W, item.Y + item.H);
        cairo_stroke(cr);
        break;
      case TPreparedItem::ikImage:
        DrawImage(cr, item);
        break;
    }
  }
}

}  // namespace

// Valid text is returned unchanged. Otherwise each bad part becomes U+FFFD, which takes three
// bytes, so the result can be longer than the input.
std::string ValidUtf8(const std::string& text) {
  if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return text;
  gchar* fixed = g_utf8_make_valid(text.data(), gssize(text.size()));
  std::string result(fixed);
  g_free(fixed);
  return result;
}

double MeasureTextHeight(const std::string& text, const TReportFont& font, double width,
                         bool wordWrap) {
  // Empty text is measured as a space and so gets the height of one line.
  LayoutPtr layout = MakeLayout(MeasuringContext(), text.empty() ? " " : text, font, width,
                                wordWrap, THAlign::haLeft);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  // Adds the padding above and below that DrawText subtracts again when it places the text.
  return double(logical.height) / PANGO_SCALE + 2 * kTextPadY;
}

std::string RenderPng(const TPreparedPage& page, double dpi) {
  double pxPerMm = dpi / 25.4;
  // An A4 page at 300 dpi becomes 2480 x 3508 pixels. The limits below are checked before any
  // memory is taken for the image.
  int w = int(std::lround(page.Width * pxPerMm));
  int h = int(std::lround(page.Height * pxPerMm));
  if (w <= 0 || h <= 0 || w > 30000 || h > 30000)
    throw EReportError("The page cannot be drawn at " + std::to_string(dpi) + " dpi");
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  CairoPtr cr(cairo_create(surface.get()));
  // A new RGB24 surface is black, so the paper is painted white before the scale is set.
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_scale(cr.get(), pxPerMm, pxPerMm);
  DrawPage(cr.get(), page);
  cairo_surface_flush(surface.get());
  std::string bytes;
  cairo_status_t st = cairo_surface_write_to_png_stream(surface.get(), WritePngChunk, &bytes);
  if (st != CAIRO_STATUS_SUCCESS)
    throw EReportError(std::string("The page image failed: ") + cairo_status_to_string(st));
  return bytes;
}

// Throws on failure but leaves the file at the path; removing it is up to the caller, as
// ExportToPdf and Print do.
void WritePdf(const std::vector<TPreparedPage>& pages, const std::string& path,
              const std::string& title, const std::string& author, const std::string& subject) {
  if (pages.empty()) throw EReportError("The report has no prepared pages");
  SurfacePtr surface(cairo_pdf_surface_create(path.c_str(), pages[0].Width * kPointsPerMm,
                                              pages[0].Height * kPointsPerMm));
  if (!title.empty())
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                   ValidUtf8(title).c_str());
  if (!author.empty())
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR,
                                   ValidUtf8(author).c_str());
  if (!subject.empty())
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT,
                                   ValidUtf8(subject).c_str());
  CairoPtr cr(cairo_create(surface.get()));
  for (const TPreparedPage& page : pages) {
    // The size must be set before anything is drawn on the page, which lets pages differ in size.
    cairo_pdf_surface_set_size(surface.get(), page.Width * kPointsPerMm,
                               page.Height * kPointsPerMm);
    // Without save and restore the scale would multiply from page to page.
    cairo_save(cr.get());
    cairo_scale(cr.get(), kPointsPerMm, kPointsPerMm);
    DrawPage(cr.get(), page);
    cairo_restore(cr.get());
    cairo_show_page(cr.get());
  }
  // The context is released first, then finish writes the rest of the file. Cairo keeps the first
  // error in the surface, so one check at the end covers the steps before it.
  cr.reset();
  cairo_surface_finish(surface.get());
  cairo_status_t st = cairo_surface_status(surface.get());
  if (st != CAIRO_STATUS_SUCCESS) throw EReportError(cairo_status_to_string(st));
}

// Builds a name without creating the file. It lies in the target's directory so that rename stays
// within one file system; process id and counter keep names apart across processes and calls.
std::string TemporaryBeside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

void CommitTemporary(const std::string& temporary, const std::string& path) {
  // rename replaces an existing target in one step, so readers see either the old file or the
  // complete new one.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first because remove may overwrite errno.
    int err = errno;
    std::remove(temporary.c_str());
    throw EReportError("Cannot write '" + path + "': " + std::strerror(err));
  }
}

void DropTemporary(const std::string& temporary) {
  std::remove(temporary.c_str());
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::string temporary = TemporaryBeside(path);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw EReportError("Cannot write '" + path + "': " + std::strerror(errno));
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a full disk shows up in the check below; the destructor would
    // swallow that error.
    out.close();
    if (!out) {
      DropTemporary(temporary);
      throw EReportError("Cannot write '" + path + "': the file could not be completed");
    }
  }
  CommitTemporary(temporary, path);
}

}  // namespace zn::report_detail
