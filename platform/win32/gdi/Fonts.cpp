// Fonts as their description only, and a text measure by character class
// (see the header): deterministic on every machine.
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "windows.h"

namespace {

struct FontTable {
    std::mutex lock;
    std::set<HFONT> fonts;
    std::map<HFONT, LOGFONTW> descriptions;
    HGDIOBJ selected = nullptr;  // in the screen DC; null: its first font
};

FontTable& Table() {
    static FontTable* table = new FontTable;  // outlives exit: any thread measures
    return *table;
}

int CharWidth(WCHAR c, int height) {
    if ((c >= 0x1100 && !(c >= 0xFF61 && c <= 0xFFDC))) {
        return height;
    }
    switch (c) {
        case L'W':
        case L'M':
        case L'm':
        case L'w':
        case L'@':
            return (height * 3 + 3) / 4;
        case L'i':
        case L'l':
        case L'j':
        case L'I':
        case L'.':
        case L',':
        case L':':
        case L';':
        case L'\'':
        case L'!':
        case L'|':
            return (height + 3) / 4;
        case L' ':
            return (height + 2) / 3;
        default:
            break;
    }
    if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) {
        return (height + 1) / 2 + 1;
    }
    return (height + 1) / 2;
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (font == nullptr) {
        return nullptr;
    }
    FontTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    HFONT handle = reinterpret_cast<HFONT>(new char);
    table.fonts.insert(handle);
    table.descriptions[handle] = *font;
    return handle;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    FontTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (dc != GetDC(nullptr) || table.fonts.count(static_cast<HFONT>(object)) == 0) {
        return nullptr;
    }
    HGDIOBJ before = table.selected;
    table.selected = object;
    // The DC's first font stands for itself: a non-null token the caller
    // can select back.
    static char firstFont;
    return before != nullptr ? before : static_cast<HGDIOBJ>(&firstFont);
}

BOOL DeleteObject(HGDIOBJ object) {
    FontTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    HFONT font = static_cast<HFONT>(object);
    if (table.fonts.erase(font) == 0) {
        return FALSE;
    }
    table.descriptions.erase(font);
    if (table.selected == object) {
        table.selected = nullptr;
    }
    delete reinterpret_cast<char*>(font);
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, LPSIZE size) {
    if (dc != GetDC(nullptr) || count < 0 || (text == nullptr && count > 0) || size == nullptr) {
        return FALSE;
    }
    int height = 16;
    bool bold = false;
    {
        FontTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.descriptions.find(static_cast<HFONT>(table.selected));
        if (found != table.descriptions.end()) {
            height = found->second.lfHeight != 0 ? std::abs(static_cast<int>(found->second.lfHeight)) : 16;
            bold = found->second.lfWeight >= 600;
        }
    }
    long width = 0;
    for (int i = 0; i < count; ++i) {
        width += CharWidth(text[i], height) + (bold ? 1 : 0);
    }
    size->cx = static_cast<LONG>(width);
    size->cy = height;
    return TRUE;
}
