/*
 * Draws shapes, text and bitmaps through cairo and pango onto a 32-bit surface, which is either
 * the caller's pixel memory or one the target creates. Colours come in as plain ARGB and bitmaps
 * as RGBA bytes, while the surface holds premultiplied values, so bitmap drawing and pixel reading
 * convert between the two. Bitmap calls, whole or in nine parts, end in one routine that scales a
 * source rectangle into a target rectangle. Temporary clips are undone by saving and restoring the
 * cairo state, which also carries the clips pushed by the caller.
 */
#include "SCairoRenderTarget.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "KesWideText.h"

namespace SOUI {

namespace {

// Faces tried after the one a font names: the Debian font that covers
// Chinese, then whatever the system has.
const char* const kFallbackFaces = "WenQuanYi Micro Hei,sans-serif";

int Clamp(int side) {
    return std::clamp(side, 0, 16384);
}

}  // namespace

// Cairo draws straight into the given memory without copying it, so the buffer must outlive this
// object. The stride is the length of a row in bytes, not in pixels.
SCairoRenderTarget::SCairoRenderTarget(uint8_t* pixels, int width, int height, int stride)
    : m_width(Clamp(width)), m_height(Clamp(height)) {
    m_surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, m_width, m_height, stride);
    m_cr = cairo_create(m_surface);
}

// The surface owns its memory here and starts out fully transparent.
SCairoRenderTarget::SCairoRenderTarget(int width, int height)
    : m_width(Clamp(width)), m_height(Clamp(height)) {
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    m_cr = cairo_create(m_surface);
}

SCairoRenderTarget::~SCairoRenderTarget() {
    cairo_destroy(m_cr);
    // Pending drawing is written out to the pixels before the surface goes, which matters when
    // they belong to the caller.
    cairo_surface_flush(m_surface);
    cairo_surface_destroy(m_surface);
}

// Cairo takes the colour unmultiplied and applies the alpha itself. For example, 0x80FF0000
// becomes red 1.0 with alpha 128/255, about 0.5.
void SCairoRenderTarget::_SetColor(uint32_t argb) {
    cairo_set_source_rgba(m_cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

void SCairoRenderTarget::FillSolidRect(const RECT& rc, uint32_t argb) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) {
        return;
    }
    _SetColor(argb);
    cairo_rectangle(m_cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_fill(m_cr);
}

void SCairoRenderTarget::DrawRectangle(const RECT& rc, uint32_t argb, int width) {
    if (rc.right <= rc.left || rc.bottom <= rc.top || width <= 0) {
        return;
    }
    // Inside the rectangle, as GDI draws a pen of that width.
    const double half = width / 2.0;
    _SetColor(argb);
    cairo_set_line_width(m_cr, width);
    // A stroke spreads half its width to each side of the path. For a rectangle from 0 to 10 and a
    // width of 2, the path runs from 1 to 9 and the ink covers 0 to 2 and 8 to 10.
    cairo_rectangle(m_cr, rc.left + half, rc.top + half, rc.right - rc.left - width,
                    rc.bottom - rc.top - width);
    cairo_stroke(m_cr);
}

void SCairoRenderTarget::_RoundPath(const RECT& rc, double inset, int radius) {
    const double x = rc.left + inset, y = rc.top + inset;
    const double w = rc.right - rc.left - 2 * inset, h = rc.bottom - rc.top - 2 * inset;
    // The radius is capped at half the shorter side so that the corner arcs cannot overlap: a 20
    // by 10 rectangle with radius 8 gets 5.
    const double r = std::max(0.0, std::min<double>(radius, std::min(w, h) / 2));
    // Starts without a current point, otherwise cairo would join the previous point to the first
    // arc. The arcs then run clockwise from the top right corner, and cairo adds the straight
    // sides between them.
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(m_cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(m_cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(m_cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(m_cr);
}

void SCairoRenderTarget::FillSolidRoundRect(const RECT& rc, int radius, uint32_t argb) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) {
        return;
    }
    _SetColor(argb);
    _RoundPath(rc, 0, radius);
    cairo_fill(m_cr);
}

void SCairoRenderTarget::DrawRoundRect(const RECT& rc, int radius, uint32_t argb, int width) {
    if (rc.right <= rc.left || rc.bottom <= rc.top || width <= 0) {
        return;
    }
    _SetColor(argb);
    cairo_set_line_width(m_cr, width);
    _RoundPath(rc, width / 2.0, radius);
    cairo_stroke(m_cr);
}

void SCairoRenderTarget::DrawLine(POINT from, POINT to, uint32_t argb, int width) {
    if (width <= 0) {
        return;
    }
    _SetColor(argb);
    cairo_set_line_width(m_cr, width);
    // On pixel centres, so that a one-pixel line covers one row of pixels.
    const double shift = (width % 2) != 0 ? 0.5 : 0.0;
    // A width of 1 at y = 3 is centred on 3.5 and fills row 3. An even width stays on the pixel
    // edge: a width of 2 at y = 3 fills rows 2 and 3.
    cairo_move_to(m_cr, from.x + shift, from.y + shift);
    cairo_line_to(m_cr, to.x + shift, to.y + shift);
    cairo_stroke(m_cr);
}

void SCairoRenderTarget::DrawText(const wchar_t* text, const RECT& rc, UINT format, uint32_t argb,
                                  const SFontDesc& font) {
    if (text == nullptr || *text == 0 || rc.right <= rc.left || rc.bottom <= rc.top) {
        return;
    }
    std::string utf8 = KesWin32::WideToUtf8(text);
    PangoLayout* layout = pango_cairo_create_layout(m_cr);
    PangoFontDescription* desc = pango_font_description_new();
    // Pango tries the families in order, so characters that the named face lacks are taken from
    // the later ones.
    std::string family = font.face.empty() ? std::string(kFallbackFaces)
                                           : KesWin32::WideToUtf8(font.face) + "," + kFallbackFaces;
    pango_font_description_set_family(desc, family.c_str());
    // An absolute size is in device units, here pixels, so the result does not depend on a screen
    // resolution setting.
    pango_font_description_set_absolute_size(desc, std::clamp(font.size, 1, 512) * PANGO_SCALE);
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    if (font.underline) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    // Without a width, centring and right alignment would have no box to refer to.
    pango_layout_set_width(layout, width * PANGO_SCALE);
    // DT_SINGLELINE wins over DT_WORDBREAK, and text with neither flag comes here too. Line breaks
    // inside the text do not start new paragraphs in this mode.
    if ((format & DT_SINGLELINE) != 0 || (format & DT_WORDBREAK) == 0) {
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
        pango_layout_set_height(layout, 0);  // one line
    } else {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_height(layout, height * PANGO_SCALE);
    }
    pango_layout_set_ellipsize(layout,
                               (format & DT_END_ELLIPSIS) != 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
    pango_layout_set_alignment(layout, (format & DT_CENTER) != 0  ? PANGO_ALIGN_CENTER
                                       : (format & DT_RIGHT) != 0 ? PANGO_ALIGN_RIGHT
                                                                  : PANGO_ALIGN_LEFT);
    int textWidth = 0, textHeight = 0;
    // Measured after font, width and wrapping are set, since each of them can change the height.
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    int y = rc.top;
    if ((format & DT_VCENTER) != 0) {
        // With a box 30 high from top 10 and text 16 high, y is 10 + 7 = 17. Text taller than the
        // box starts above it, and the clip below cuts both ends. DT_VCENTER wins over DT_BOTTOM.
        y = rc.top + (height - textHeight) / 2;
    } else if ((format & DT_BOTTOM) != 0) {
        y = rc.bottom - textHeight;
    }
    // The clip narrows whatever clip is already active, and the restore removes just this one.
    cairo_save(m_cr);
    cairo_rectangle(m_cr, rc.left, rc.top, width, height);
    cairo_clip(m_cr);
    _SetColor(argb);
    cairo_move_to(m_cr, rc.left, y);
    pango_cairo_show_layout(m_cr, layout);
    cairo_restore(m_cr);
    g_object_unref(layout);
}

// Clips nest: the new area is the overlap with the current one. An inverted rectangle becomes an
// empty clip, which hides all drawing until the matching PopClip.
void SCairoRenderTarget::PushClipRect(const RECT& rc) {
    cairo_save(m_cr);
    cairo_rectangle(m_cr, rc.left, rc.top, std::max<LONG>(0, rc.right - rc.left),
                    std::max<LONG>(0, rc.bottom - rc.top));
    cairo_clip(m_cr);
    ++m_clipDepth;
}

void SCairoRenderTarget::PopClip() {
    // The depth counts the states saved by PushClipRect. A surplus call does nothing, since an
    // unmatched restore would put the cairo context into a lasting error state.
    if (m_clipDepth > 0) {
        cairo_restore(m_cr);
        --m_clipDepth;
    }
}

// Copies the source part into a temporary cairo image and paints it scaled into the target. Empty
// rectangles, or a source reaching outside the bitmap, draw nothing; the nine-part drawing relies
// on this to skip empty cells.
void SCairoRenderTarget::_DrawPart(const uint8_t* rgba, int width, int height, const RECT& src,
                                   const RECT& dst, BYTE byAlpha) {
    const int sw = src.right - src.left, sh = src.bottom - src.top;
    const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || src.left < 0 || src.top < 0 || src.right > width ||
        src.bottom > height) {
        return;
    }
    // cairo wants premultiplied native-endian ARGB.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    uint8_t* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < sh; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        // Rows are tightly packed: in a bitmap 10 wide, row 2 and column 3 start at byte (2 * 10 +
        // 3) * 4 = 92.
        const uint8_t* s = rgba + (size_t(src.top + y) * width + src.left) * 4;
        for (int x = 0; x < sw; ++x, s += 4) {
            const uint32_t a = s[3];
            // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255, which is
            // 100.
            const uint32_t r = (s[0] * a + 127) / 255, g = (s[1] * a + 127) / 255, b = (s[2] * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // The pixels were written without cairo's knowledge, so it has to be told before it uses the
    // image.
    cairo_surface_mark_dirty(image);
    cairo_save(m_cr);
    cairo_rectangle(m_cr, dst.left, dst.top, dw, dh);
    cairo_clip(m_cr);
    // Moving before scaling puts the image's corner exactly on the target's corner, as the offset
    // itself is then not scaled.
    cairo_translate(m_cr, dst.left, dst.top);
    cairo_scale(m_cr, double(dw) / sw, double(dh) / sh);
    cairo_set_source_surface(m_cr, image, 0, 0);
    // Smoothing at the border would otherwise mix in transparent pixels and leave faint seams
    // between neighbouring parts. Padding repeats the edge pixels without end, so the clip above
    // is what limits the painting.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(m_cr, byAlpha / 255.0);
    cairo_restore(m_cr);
    cairo_surface_destroy(image);
}

void SCairoRenderTarget::DrawBitmapEx(const RECT& rcDst, const uint8_t* rgba, int width, int height,
                                      BYTE byAlpha, bool bHighQuality) {
    if (rgba == nullptr || width <= 0 || height <= 0 || byAlpha == 0) {
        return;
    }
    cairo_save(m_cr);
    (void)bHighQuality;
    _DrawPart(rgba, width, height, RECT{0, 0, width, height}, rcDst, byAlpha);
    cairo_restore(m_cr);
}

void SCairoRenderTarget::DrawBitmap9Patch(const RECT& rcDst, const uint8_t* rgba, int width, int height,
                                          const RECT& margins, BYTE byAlpha) {
    if (rgba == nullptr || width <= 0 || height <= 0 || byAlpha == 0) {
        return;
    }
    // The left and top margins are served first and the opposite ones get what remains: margins 8
    // and 5 in a bitmap 10 wide become 8 and 2.
    const LONG ml = std::clamp<LONG>(margins.left, 0, width),
               mr = std::clamp<LONG>(margins.right, 0, width - ml);
    const LONG mt = std::clamp<LONG>(margins.top, 0, height),
               mb = std::clamp<LONG>(margins.bottom, 0, height - mt);
    const LONG sx[4] = {0, ml, width - mr, width};
    const LONG sy[4] = {0, mt, height - mb, height};
    // For a bitmap 30 wide with margins of 10, drawn from 0 to 100, the source cuts 0, 10, 20, 30
    // map to 0, 10, 90, 100. Drawn from 0 to 15 they map to 0, 10, 10, 15, so the middle vanishes
    // and the right part is squeezed.
    const LONG dx[4] = {rcDst.left, rcDst.left + ml, std::max(rcDst.left + ml, rcDst.right - mr),
                        rcDst.right};
    const LONG dy[4] = {rcDst.top, rcDst.top + mt, std::max(rcDst.top + mt, rcDst.bottom - mb), rcDst.bottom};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            _DrawPart(rgba, width, height, RECT{sx[i], sy[j], sx[i + 1], sy[j + 1]},
                      RECT{dx[i], dy[j], dx[i + 1], dy[j + 1]}, byAlpha);
        }
    }
}

// Returns plain ARGB, undoing the premultiplication, and 0 for a point outside the surface.
uint32_t SCairoRenderTarget::PixelAt(int x, int y) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return 0;
    }
    // Drawing that cairo still holds back must reach the memory before it is read directly.
    cairo_surface_flush(m_surface);
    const uint8_t* data = cairo_image_surface_get_data(m_surface);
    const uint32_t p =
        reinterpret_cast<const uint32_t*>(data + size_t(y) * cairo_image_surface_get_stride(m_surface))[x];
    const uint32_t a = p >> 24;
    if (a == 0) {
        return 0;
    }
    uint32_t out = a << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const uint32_t c = (p >> shift) & 0xFF;
        // Rounding on both ways can lose a step: 200 at alpha 128 is stored as 100 and comes back
        // as (25500 + 64) / 128 = 199. The cap keeps a channel larger than its alpha from spilling
        // into the next one.
        out |= std::min<uint32_t>(255, (c * 255 + a / 2) / a) << shift;
    }
    return out;
}

}  // namespace SOUI
