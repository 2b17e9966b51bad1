/*
 * Paints a plain look for a window into the pixels lent by KesBeginPaintSurface. PaintDefaultLook
 * wraps them in a cairo surface, fills the background and lets DrawChildren walk the tree of child
 * windows, parents before their children, so that inner windows lie on top. The window table's
 * lock is held here only while a child's fields are copied.
 */
#include "DefaultLook.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>

#include "CWindowTable.h"
#include "KesWideText.h"

namespace KesWin32 {

namespace {

struct Rgb {
    double r, g, b;
};

constexpr Rgb kFace{0.94, 0.94, 0.94};
constexpr Rgb kButton{0.88, 0.88, 0.88};
constexpr Rgb kBorder{0.68, 0.68, 0.68};
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kText{0, 0, 0};
constexpr Rgb kGrayText{0.51, 0.51, 0.51};

void Fill(cairo_t* cr, const RECT& rc, Rgb color) {
    cairo_set_source_rgb(cr, color.r, color.g, color.b);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_fill(cr);
}

// A line one pixel wide is centred on its path, so the path runs through pixel centres: for left
// 10 and right 20 it goes from 10.5 to 19.5, and the upright sides cover exactly the columns 10
// and 19.
void Frame(cairo_t* cr, const RECT& rc, Rgb color) {
    cairo_set_source_rgb(cr, color.r, color.g, color.b);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, rc.left + 0.5, rc.top + 0.5, rc.right - rc.left - 1, rc.bottom - rc.top - 1);
    cairo_stroke(cr);
}

void Text(cairo_t* cr, const std::wstring& text, const RECT& rc, bool centre, Rgb color) {
    // A rectangle without width is left out here: a negative width would mean no limit to Pango. A
    // button 6 wide, less 3 on each side, gets no caption.
    if (text.empty() || rc.right <= rc.left) {
        return;
    }
    std::string utf8 = WideToUtf8(text);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string("WenQuanYi Micro Hei,sans-serif");
    pango_font_description_set_absolute_size(desc, 12 * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    pango_layout_set_width(layout, (rc.right - rc.left) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, centre ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    cairo_save(cr);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, color.r, color.g, color.b);
    // Centred in height: text 15 high in a box of 20 starts 2 lower. Text taller than the box
    // starts above it, and the clip cuts it.
    cairo_move_to(cr, rc.left, rc.top + (rc.bottom - rc.top - height) / 2);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

void DrawChildren(cairo_t* cr, HWND parent, POINT origin) {
    for (const auto& child : CWindowTable::Instance().Dependents(parent)) {
        std::wstring className, title;
        RECT rc;
        bool visible, isChild;
        DWORD style;
        {
            // Copied under the lock, which is then released: the recursion below takes the same
            // std::mutex again, which a thread must not do while holding it.
            std::lock_guard<std::mutex> guard(CWindowTable::Instance().Lock());
            isChild = child->IsChild() && (child->style & WS_CHILD) != 0;
            visible = child->visible && !child->destroying;
            className = ToLowerAscii(child->className);
            title = child->title;
            rc = child->rect;
            style = child->style;
        }
        // Skipping a hidden window also skips everything inside it.
        if (!isChild || !visible) {
            continue;
        }
        // The rectangle counts from the parent's corner: left 10 in a parent at 100 is drawn at
        // 110.
        RECT at{origin.x + rc.left, origin.y + rc.top, origin.x + rc.right, origin.y + rc.bottom};
        const bool disabled = (style & WS_DISABLED) != 0 || !IsWindowEnabled(child->handle);
        const Rgb text = disabled ? kGrayText : kText;
        RECT inner{at.left + 3, at.top + 1, at.right - 3, at.bottom - 1};
        if (className == L"button") {
            Fill(cr, at, kButton);
            Frame(cr, at, kBorder);
            Text(cr, title, inner, true, text);
        } else if (className == L"static") {
            Text(cr, title, at, false, text);
        } else if (className == L"edit") {
            Fill(cr, at, kWhite);
            Frame(cr, at, kBorder);
            Text(cr, title, inner, false, text);
        } else {
            Fill(cr, at, kFace);
            Frame(cr, at, kBorder);
            Text(cr, title, inner, true, text);
        }
        DrawChildren(cr, child->handle, POINT{at.left, at.top});
    }
}

}  // namespace

void PaintDefaultLook(HWND window) {
    KesPaintSurface surface;
    if (!KesBeginPaintSurface(window, &surface)) {
        return;
    }
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        surface.pixels, CAIRO_FORMAT_ARGB32, surface.width, surface.height, surface.stride);
    cairo_t* cr = cairo_create(target);
    Fill(cr, RECT{0, 0, surface.width, surface.height}, kFace);
    DrawChildren(cr, window, POINT{0, 0});
    // cairo draws straight into surface.pixels, so both cairo objects go before the surface is
    // given back.
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    KesEndPaintSurface(window);
}

}  // namespace KesWin32
