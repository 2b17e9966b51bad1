// Painting the live window's layout with the UI stand-in against cairo
// drawing the same picture directly in the same run.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "SCairoRenderTarget.h"
#include "SWindowPainter.h"
#include "souistd.h"

using namespace SOUI;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRuns = 1000;
constexpr int kBar = 50;
const wchar_t* const kButtons[] = {L"录制", L"练习", L"共享", L"上传日志", L"最小化", L"关闭"};

struct Tile {
    CRect rc;
    std::wstring name;
};

std::vector<Tile> Tiles() {
    std::vector<Tile> tiles;
    const int w = kWidth / 3, h = (kHeight - kBar) / 3;
    for (int k = 0; k < 9; ++k) {
        int x = (k % 3) * w, y = kBar + (k / 3) * h;
        tiles.push_back(
            Tile{CRect(x + 2, y + 2, x + w - 2, y + h - 2), L"学生 Student " + std::to_wstring(k + 1)});
    }
    return tiles;
}

std::wstring LiveLayout() {
    std::wstring xml = L"<window name=\"titleBar\" pos=\"0,0,-0,50\" colorBkgnd=\"#2d2d30ff\">";
    xml +=
        L"<text name=\"lessonName\" pos=\"10,8,@200,-8\" colorText=\"#ffffff\" font=\"size:16\">Lesson "
        L"课程</text>";
    int x = 220;
    for (const wchar_t* text : kButtons) {
        xml += L"<button pos=\"" + std::to_wstring(x) + L",8,@80,-8\">" + text + L"</button>";
        x += 84;
    }
    xml += L"</window>";
    for (const Tile& tile : Tiles()) {
        const CRect& rc = tile.rc;
        xml += L"<window pos=\"" + std::to_wstring(rc.left) + L"," + std::to_wstring(rc.top) + L",@" +
               std::to_wstring(rc.Width()) + L",@" + std::to_wstring(rc.Height()) +
               L"\" colorBkgnd=\"#1e1e1eff\">";
        xml += L"<window pos=\"|-48,|-60,@96,@96\" skin=\"skin_states\" alpha=\"200\"/>";
        xml += L"<text pos=\"8,-28,-8,-4\" colorText=\"#ffffff\" font=\"size:14\">" + tile.name + L"</text>";
        xml += L"</window>";
    }
    return xml;
}

// The same picture drawn with cairo and Pango directly: what painting
// cannot go below.
class CFloor {
public:
    CFloor() {
        // The skin's picture as the stand-in draws it: 10 x 10, premultiplied.
        m_image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
        cairo_t* cr = cairo_create(m_image);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    ~CFloor() { cairo_surface_destroy(m_image); }
    void Text(cairo_t* cr, const std::wstring& text, const CRect& rc, int size, bool centre, double grey) {
        std::string utf8;
        for (wchar_t c : text) {
            gchar buffer[6];
            int n = g_unichar_to_utf8(static_cast<gunichar>(c), buffer);
            utf8.append(buffer, static_cast<size_t>(n));
        }
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* desc = pango_font_description_from_string("WenQuanYi Micro Hei,sans-serif");
        pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        pango_layout_set_text(layout, utf8.c_str(), -1);
        pango_layout_set_width(layout, rc.Width() * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_alignment(layout, centre ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        cairo_set_source_rgb(cr, grey, grey, grey);
        cairo_move_to(cr, rc.left, rc.top + (rc.Height() - h) / 2);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
    void Draw(cairo_t* cr, const std::vector<Tile>& tiles) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.18, 0.18, 0.19);
        cairo_rectangle(cr, 0, 0, kWidth, kBar);
        cairo_fill(cr);
        Text(cr, L"Lesson 课程", CRect(10, 8, 210, 42), 16, false, 1);
        int x = 220;
        for (const wchar_t* text : kButtons) {
            cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
            cairo_rectangle(cr, x, 8, 80, 34);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0.68, 0.68, 0.68);
            cairo_rectangle(cr, x + 0.5, 8.5, 79, 33);
            cairo_stroke(cr);
            Text(cr, text, CRect(x + 2, 9, x + 78, 41), 14, true, 0);
            x += 84;
        }
        for (const Tile& tile : tiles) {
            const CRect& rc = tile.rc;
            cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
            cairo_rectangle(cr, rc.left, rc.top, rc.Width(), rc.Height());
            cairo_fill(cr);
            const int cx = (rc.left + rc.right) / 2 - 48, cy = (rc.top + rc.bottom) / 2 - 60;
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, 9.6, 9.6);
            cairo_set_source_surface(cr, m_image, 0, 0);
            cairo_paint_with_alpha(cr, 200 / 255.0);
            cairo_restore(cr);
            Text(cr, tile.name, CRect(rc.left + 8, rc.bottom - 28, rc.right - 8, rc.bottom - 4), 14, false,
                 1);
        }
    }

private:
    cairo_surface_t* m_image;
};

struct Figures {
    double median = 0;
    double p99 = 0;
};

template <class F>
Figures Measure(F&& paint) {
    std::vector<double> ms;
    ms.reserve(kRuns);
    for (int k = 0; k < kRuns; ++k) {
        auto start = std::chrono::steady_clock::now();
        paint();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return Figures{ms[ms.size() / 2], ms[ms.size() * 99 / 100]};
}

}  // namespace

int main() {
    SApplication app(nullptr, nullptr, L"SOUIHOST");
    SAutoRefPtr<IResProvider> res;
    if (!CreateResProvider(RES_FILE, reinterpret_cast<IObjRef**>(&res))) {
        std::fprintf(stderr, "paint_bench: no resource provider\n");
        return 1;
    }
    SStringW dir = S_CA2W(std::string(KES_SOURCE_DIR) + "/tests/platform/soui/drawn_res");
    res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0);
    app.GetResProviderMgr()->AddResProvider(res);
    res->Release();
    res.Detach();

    SWindow root;
    root.SetAttribute(L"colorBkgnd", L"#ffffffff");
    root.Move(CRect(0, 0, kWidth, kHeight));
    if (!root.CreateChildren(LiveLayout().c_str())) {
        std::fprintf(stderr, "paint_bench: the layout was not made\n");
        return 1;
    }
    const std::vector<Tile> tiles = Tiles();
    SCairoRenderTarget rt(kWidth, kHeight);
    const RECT full{0, 0, kWidth, kHeight};
    SWindowPainter::States states;
    auto paint = [&](const RECT& dirty) {
        rt.PushClipRect(dirty);
        rt.FillSolidRect(dirty, 0xFFFFFFFF);
        SWindowPainter::PaintTree(&root, &rt, dirty, states);
        rt.PopClip();
    };
    // Warm up (fonts, the skin's picture).
    paint(full);
    CFloor floor;
    cairo_surface_t* floorSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* floorCr = cairo_create(floorSurface);
    floor.Draw(floorCr, tiles);

    Figures fullPaint = Measure([&] { paint(full); });
    Figures floorPaint = Measure([&] { floor.Draw(floorCr, tiles); });
    const RECT tile = tiles[4].rc;
    Figures tilePaint = Measure([&] { paint(tile); });
    cairo_destroy(floorCr);
    cairo_surface_destroy(floorSurface);

    std::printf("paint of %d x %d, %d runs each       median ms   p99 ms\n", kWidth, kHeight, kRuns);
    std::printf("full repaint (stand-in)              %9.3f  %7.3f\n", fullPaint.median, fullPaint.p99);
    std::printf("full picture (cairo directly)        %9.3f  %7.3f\n", floorPaint.median, floorPaint.p99);
    std::printf("one tile repaint (stand-in)          %9.3f  %7.3f\n", tilePaint.median, tilePaint.p99);
    std::printf("full ratio %.2f (target: at most 1.5)\n", fullPaint.median / floorPaint.median);
    std::printf("full p99 %.3f ms (target: at most 8)\n", fullPaint.p99);
    std::printf("one tile median %.3f ms (target: under 1)\n", tilePaint.median);
    return 0;
}
