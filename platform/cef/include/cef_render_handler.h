// Windowless browsers: the client gives the view's size and receives its
// pixels.
#pragma once

#include <vector>

#include "cef_browser.h"

typedef HCURSOR CefCursorHandle;

typedef enum {
    CT_POINTER = 0,
    CT_CROSS,
    CT_HAND,
    CT_IBEAM,
    CT_WAIT,
    CT_HELP,
} cef_cursor_type_t;

struct CefCursorInfo {
    CefPoint hotspot;
    float image_scale_factor = 1.0f;
    void* buffer = nullptr;
    int width = 0, height = 0;
};

class CefRenderHandler : public virtual CefBaseRefCounted {
public:
    typedef cef_paint_element_type_t PaintElementType;
    typedef cef_cursor_type_t CursorType;
    typedef std::vector<CefRect> RectList;

    // The view's place and size in the host; asked at creation and after
    // WasResized.
    virtual bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
    // The view's pixels: width * height 32-bit BGRA values, top row first,
    // valid during the call. At most windowless_frame_rate times a second.
    virtual void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirtyRects,
                         const void* buffer, int width, int height) = 0;
    // The page's cursor changed. Not called by this layer: the engine's
    // cursor cannot be read back from its windows.
    virtual void OnCursorChange(CefRefPtr<CefBrowser> /*browser*/, CefCursorHandle /*cursor*/,
                                CursorType /*type*/, const CefCursorInfo& /*custom_cursor_info*/) {}
};
