/*
 * Draws the default look of a window tree onto a render target, and reads the colour, font and
 * skin notations that describe that look. The walk starts at PaintTree; a visible window that
 * meets the dirty rectangle gets its skin or flat face and its content, then paints itself through
 * WM_PAINT, then its children follow on top. Window attributes are parsed again at each paint,
 * while named colours and decoded skins stay in one process-wide cache, filled under a lock at
 * first use. Failed skin lookups are cached too, and a window whose skin has no usable picture
 * falls back to flat drawing.
 */
#include "SWindowPainter.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "Loglane.h"
#include "SApngDecoder.h"
#include "SApplication.h"
#include "SComboBox.h"
#include "SGifFrames.h"
#include "SGifPlayer.h"
#include "SListView.h"
#include "SProgress.h"
#include "SRichEdit.h"

namespace SOUI {

namespace {

// The states of a skin's picture, in the order of its parts.
enum ESkinState { kNormal = 0, kHover = 1, kPushed = 2, kDisabled = 3 };

// The default look's colours (a light theme that reads on white).
constexpr uint32_t kButtonFace = 0xFFE1E1E1;
// Painter colours are laid out as 0xAARRGGBB, the same layout ParseColor produces, so constants
// and parsed attributes can replace each other.
constexpr uint32_t kButtonHover = 0xFFE5F1FB;
constexpr uint32_t kButtonPushed = 0xFFCCE4F7;
constexpr uint32_t kButtonDisabled = 0xFFF4F4F4;
constexpr uint32_t kButtonBorder = 0xFFADADAD;
constexpr uint32_t kAccent = 0xFF0078D7;
constexpr uint32_t kPainterText = 0xFF000000;
constexpr uint32_t kGrayText = 0xFF838383;
constexpr uint32_t kEditFace = 0xFFFFFFFF;
constexpr uint32_t kSelection = 0xFF99C9EF;
constexpr uint32_t kLink = 0xFF0066CC;
constexpr uint32_t kTrack = 0xFFE6E6E6;
constexpr uint32_t kBar = 0xFF06B025;

// One decoded skin. rgba holds height rows of width * 4 bytes without padding, and the states lie
// side by side inside that width. An entry with ok still false records a failed load, and margins
// count only when nineGrid is set.
struct SkinImage {
    bool ok = false;
    int width = 0;
    int height = 0;
    int states = 1;
    RECT margins = {0, 0, 0, 0};
    bool nineGrid = false;
    std::vector<uint8_t> rgba;
};

// Pictures and colours read from the resources once per process; the UI
// thread is the only reader, the lock only keeps a second UI thread safe.
struct ResourceCache {
    // A plain mutex, so code that holds it must not call FindSkin or ReadSkinSource, which lock it
    // again.
    std::mutex lock;
    bool colorsLoaded = false;
    std::map<std::wstring, uint32_t> colors;
    bool skinsLoaded = false;
    std::map<std::wstring, pugi::xml_node> skinNodes;
    // Owns the tree that the handles in skinNodes point into. It must not be reloaded or cleared
    // while that map is in use.
    pugi::xml_document skinDoc;
    std::map<std::wstring, std::shared_ptr<SkinImage>> skins;
    std::set<std::wstring> reported;
};

// The cache is allocated once and not deleted, so no static destructor can pull it away from code
// that still paints while the process exits.
ResourceCache& Cache() {
    static ResourceCache* cache = new ResourceCache();
    return *cache;
}

// Takes one to eight hex digits, the most a uint32_t can hold, so the value cannot overflow. *out
// is written only on success. "1F" gives 1 * 16 + 15 = 31.
bool ParseHex(const std::wstring& hex, uint32_t* out) {
    if (hex.empty() || hex.size() > 8) {
        return false;
    }
    uint32_t value = 0;
    for (wchar_t c : hex) {
        if (!iswxdigit(c)) {
            return false;
        }
        value = value * 16 + static_cast<uint32_t>(c <= L'9' ? c - L'0' : (towlower(c) - L'a' + 10));
    }
    *out = value;
    return true;
}

// Comma-separated integers, blanks ignored; each part is read as far as it
// is a number. Empty when the text is empty or a part holds no number (or
// one out of range). No exceptions: most windows have no margin, and this
// runs for each window at every paint.
std::vector<int> Numbers(const std::wstring& text) {
    std::vector<int> values;
    std::wstring part;
    // The loop runs one step past the last character so that the final part is converted like
    // those before a comma. "4, 8px" gives {4, 8}; "4," gives an empty list, because the part
    // after the comma holds no number. Since blanks are dropped, "1 2" reads as 12.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == L',') {
            // wcstol sets errno on overflow but does not reset it on success, so an old ERANGE
            // would otherwise reject a good number. The INT_MIN and INT_MAX tests matter where
            // long is wider than int.
            errno = 0;
            wchar_t* stop = nullptr;
            const long value = std::wcstol(part.c_str(), &stop, 10);
            if (stop == part.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
                return {};
            }
            values.push_back(static_cast<int>(value));
            part.clear();
        } else if (text[i] != L' ') {
            part += text[i];
        }
    }
    return values;
}

void LoadColorsLocked(ResourceCache& cache) {
    // Set before the work starts, so a missing or malformed resource is not looked for again at
    // each paint; the map then just stays empty.
    cache.colorsLoaded = true;
    SApplication* app = SApplication::getSingletonPtr();
    std::string xml;
    if (!app || !app->GetResProviderMgr()->GetRawBuffer(L"values", L"color", &xml)) {
        return;
    }
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) {
        return;
    }
    // The tag name is the key: an element red with value "#FF0000" becomes colors["red"] =
    // 0xFFFF0000. Entries whose value does not parse are left out, and a repeated name keeps its
    // last value.
    for (pugi::xml_node node : doc.child("color").children()) {
        uint32_t argb = 0;
        if (SWindowPainter::ParseColor(S_CA2W(node.attribute("value").value()), &argb)) {
            cache.colors[S_CA2W(node.name()).c_str()] = argb;
        }
    }
}

// The caller holds cache.lock. Only node handles are indexed here; pictures are decoded one by one
// when FindSkin first asks for them.
void LoadSkinsLocked(ResourceCache& cache) {
    cache.skinsLoaded = true;
    SApplication* app = SApplication::getSingletonPtr();
    std::string xml;
    if (!app || !app->GetResProviderMgr()->GetRawBuffer(L"values", L"skin", &xml) ||
        !cache.skinDoc.load_buffer(xml.data(), xml.size())) {
        return;
    }
    for (pugi::xml_node node : cache.skinDoc.child("skin").children()) {
        cache.skinNodes[S_CA2W(node.attribute("name").value()).c_str()] = node;
    }
}

// The skin's picture, or null when it has none among the resources (then
// logged once per skin name).
std::shared_ptr<SkinImage> FindSkin(const std::wstring& name) {
    ResourceCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    // A hit may also be a remembered failure, which returns null at once without reading the
    // resource again.
    auto found = cache.skins.find(name);
    if (found != cache.skins.end()) {
        return found->second->ok ? found->second : nullptr;
    }
    if (!cache.skinsLoaded) {
        LoadSkinsLocked(cache);
    }
    // The entry goes into the cache before it is filled. The failure branches below simply leave
    // ok false, and that becomes the cached answer.
    auto image = std::make_shared<SkinImage>();
    cache.skins[name] = image;
    std::string reason = "no such skin";
    auto node = cache.skinNodes.find(name);
    if (node != cache.skinNodes.end()) {
        std::wstring src = S_CA2W(node->second.attribute("src").value()).c_str();
        // The source is written as type:name, split at the first colon; without a colon the type
        // is PNG. "GIF:spin" asks for the resource spin of type GIF.
        size_t colon = src.find(L':');
        std::wstring type = colon == std::wstring::npos ? L"PNG" : src.substr(0, colon);
        std::wstring file = colon == std::wstring::npos ? src : src.substr(colon + 1);
        std::string bytes;
        SApplication* app = SApplication::getSingletonPtr();
        SApngDecoder decoder;
        GifFrames gif;
        if (!app || !app->GetResProviderMgr()->GetRawBuffer(type.c_str(), file.c_str(), &bytes)) {
            reason = "its image is not among the resources";
        } else if (strcmp(node->second.name(), "gif") == 0) {
            // An animation: its first frame stands for it here; the gif
            // player draws its frames itself.
            if (!DecodeGifFrames(std::vector<uint8_t>(bytes.begin(), bytes.end()), true, gif)) {
                reason = "its image does not decode as a GIF";
            } else {
                // The states and margin attributes are not read for an animation, so states stays
                // 1 and the whole frame counts as a single part.
                image->ok = true;
                image->width = gif.width;
                image->height = gif.height;
                image->rgba = std::move(gif.frames[0]);
            }
        } else if (!decoder.Load(std::vector<uint8_t>(bytes.begin(), bytes.end())) || !decoder.GetFrame(0)) {
            reason = "its image does not decode (" + decoder.GetError() + ")";
        } else {
            image->ok = true;
            image->width = decoder.GetWidth();
            image->height = decoder.GetHeight();
            // The size_t cast comes first so that the whole product, four bytes for each pixel, is
            // computed in size_t and not in int.
            image->rgba.assign(decoder.GetFrame(0),
                               decoder.GetFrame(0) + size_t(image->width) * image->height * 4);
            // At least 1, because _DrawSkin and GetSkinStateSize divide the width by it.
            image->states = std::max(1, node->second.attribute("states").as_int(1));
            std::vector<int> m = Numbers(S_CA2W(node->second.attribute("margin").value()).c_str());
            // Only a full set of four numbers, in the order left, top, right, bottom, turns on
            // nine-patch drawing. Unlike the window margin in Inner, a single number has no effect
            // here.
            if (m.size() == 4) {
                image->nineGrid = true;
                image->margins = RECT{m[0], m[1], m[2], m[3]};
            }
        }
    }
    if (!image->ok && cache.reported.insert(name).second) {
        Loglane::InfoLog("skin \"%s\" is drawn as a flat box: %s", S_CW2A(name.c_str()).c_str(),
                         reason.c_str());
    }
    return image->ok ? image : nullptr;
}

// Right and bottom edges are exclusive: a window that ends at x = 10 does not meet a dirty
// rectangle that starts at x = 10.
bool Intersects(const CRect& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Scales the alpha the colour already has and leaves red, green and blue as they are, not
// premultiplied. Alpha 0x80 drawn at 128 becomes 128 * 128 / 255 = 64, or 0x40.
uint32_t WithAlpha(uint32_t argb, BYTE alpha) {
    if (alpha == 255) {
        return argb;
    }
    return (((argb >> 24) * alpha / 255) << 24) | (argb & 0xFFFFFF);
}

// A missing attribute and one that does not parse both end in the fallback, so a typing error in a
// layout shows the default colour.
uint32_t ColorAttr(SWindow* wnd, const wchar_t* name, uint32_t fallback) {
    uint32_t argb = fallback;
    SStringW value = wnd->GetAttribute(name);
    return !value.empty() && SWindowPainter::ParseColor(value, &argb) ? argb : fallback;
}

// The fallback supplies the horizontal alignment only when align is absent; an unknown align value
// draws at the left, since DT_LEFT is 0. DT_SINGLELINE has to stay in, because DT_VCENTER and
// DT_BOTTOM work only with it.
UINT TextFormat(SWindow* wnd, UINT fallback) {
    SStringW align = wnd->GetAttribute(L"align");
    UINT format = DT_SINGLELINE | DT_END_ELLIPSIS;
    if (align == L"center") {
        format |= DT_CENTER;
    } else if (align == L"right") {
        format |= DT_RIGHT;
    } else if (align.empty()) {
        format |= fallback & (DT_CENTER | DT_RIGHT);
    }
    SStringW valign = wnd->GetAttribute(L"valign");
    if (valign == L"top") {
        return format;
    }
    if (valign == L"bottom") {
        return format | DT_BOTTOM;
    }
    return format | DT_VCENTER;
}

// The inside of a window's rectangle after its "margin" (one value for all
// sides, or four).
CRect Inner(SWindow* wnd, const CRect& rc, int* border) {
    std::vector<int> m = Numbers(wnd->GetAttribute(L"margin").c_str());
    CRect inner = rc;
    *border = 0;
    if (m.size() == 1) {
        *border = std::max(0, m[0]);
        inner.DeflateRect(*border, *border, *border, *border);
    } else if (m.size() == 4) {
        *border = std::max(0, m[0]);
        inner.left += m[0], inner.top += m[1], inner.right -= m[2], inner.bottom -= m[3];
    }
    return inner;
}

}  // namespace

// Accepts @color/name, #RRGGBB, #RRGGBBAA, rgb(r,g,b) and rgba(r,g,b,a). On failure *argb stays
// untouched, which lets callers preset it with a default.
bool SWindowPainter::ParseColor(const SStringW& text, uint32_t* argb) {
    std::wstring value = text.c_str();
    if (value.rfind(L"@color/", 0) == 0) {
        ResourceCache& cache = Cache();
        std::lock_guard<std::mutex> guard(cache.lock);
        if (!cache.colorsLoaded) {
            LoadColorsLocked(cache);
        }
        // 7 is the length of "@color/". Prefix and name are matched with their case, whereas the
        // rgb forms below are lowered first.
        auto it = cache.colors.find(value.substr(7));
        if (it == cache.colors.end()) {
            return false;
        }
        *argb = it->second;
        return true;
    }
    if (!value.empty() && value[0] == L'#') {
        uint32_t hex = 0;
        std::wstring digits = value.substr(1);
        if (!ParseHex(digits, &hex)) {
            return false;
        }
        if (digits.size() == 6) {
            *argb = 0xFF000000u | hex;
            return true;
        }
        // The alpha byte moves from the low end to the top: #11223380 becomes 0x80000000 |
        // 0x00112233 = 0x80112233.
        if (digits.size() == 8) {
            *argb = (hex << 24) | (hex >> 8);  // #RRGGBBAA
            return true;
        }
        // Other lengths, such as the short three-digit form, are refused.
        return false;
    }
    std::wstring lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);
    bool rgba = lower.rfind(L"rgba(", 0) == 0;
    if ((rgba || lower.rfind(L"rgb(", 0) == 0) && lower.back() == L')') {
        size_t open = lower.find(L'(');
        // Cuts out the text between the brackets: for "rgb(1,2,3)" open is 3 and the length 10 - 3
        // - 2 = 5, giving "1,2,3". Empty brackets yield no numbers and fail the count test.
        std::vector<int> n = Numbers(lower.substr(open + 1, lower.size() - open - 2));
        if (n.size() != (rgba ? 4u : 3u)) {
            return false;
        }
        // Channels beyond the range are clamped, not refused. Alpha also runs from 0 to 255, so a
        // fraction such as 0.5 is read as 0 and gives a transparent colour.
        for (int& c : n) {
            c = std::clamp(c, 0, 255);
        }
        *argb = (uint32_t(rgba ? n[3] : 255) << 24) | (uint32_t(n[0]) << 16) | (uint32_t(n[1]) << 8) |
                uint32_t(n[2]);
        return true;
    }
    return false;
}

// Reads key:value pairs separated by commas; scale is a percentage. "size:12,bold:1" at 150 gives
// a bold font of size 12 * 150 / 100 = 18. Unknown keys and values that are not numbers are passed
// over, leaving the defaults. Keys must match exactly, so a blank after a comma hides the key that
// follows.
SFontDesc SWindowPainter::ParseFont(const SStringW& text, int scale) {
    SFontDesc font;
    font.size = 14;
    std::wstring value = text.c_str();
    size_t start = 0;
    while (start < value.size()) {
        size_t end = value.find(L',', start);
        std::wstring part = value.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        size_t colon = part.find(L':');
        if (colon != std::wstring::npos) {
            std::wstring key = part.substr(0, colon), val = part.substr(colon + 1);
            // val cannot contain a comma, since the text was split at commas, so n holds one
            // number or none.
            std::vector<int> n = Numbers(val);
            if (key == L"face") {
                font.face = val;
            } else if (key == L"size" && n.size() == 1) {
                font.size = std::clamp(n[0], 1, 512);
            } else if (key == L"bold" && n.size() == 1) {
                font.bold = n[0] != 0;
            } else if (key == L"italic" && n.size() == 1) {
                font.italic = n[0] != 0;
            } else if (key == L"underline" && n.size() == 1) {
                font.underline = n[0] != 0;
            }
        }
        if (end == std::wstring::npos) {
            break;
        }
        start = end + 1;
    }
    // The outer limit keeps very small scales from rounding the size down to 0: 14 at 5 percent
    // gives 0, which is raised to 1.
    font.size = std::max(1, font.size * std::max(scale, 1) / 100);
    return font;
}

void SWindowPainter::PaintTree(SWindow* root, IRenderTarget* rt, const RECT& rcDirty, const States& states) {
    if (root == nullptr || rt == nullptr) {
        return;
    }
    _PaintWindow(root, rt, rcDirty, states);
}

// Recursive step of PaintTree. A hidden window, or one outside the dirty rectangle, drops its
// whole subtree. Both of these returns come before PushClipRect, so the push and the PopClip at
// the end stay paired; a new early return between them would leave the clip behind.
void SWindowPainter::_PaintWindow(SWindow* wnd, IRenderTarget* rt, const RECT& rcDirty,
                                  const States& states) {
    if (!wnd->IsVisible()) {
        return;
    }
    CRect rc = wnd->GetWindowRect();
    if (!Intersects(rc, rcDirty)) {
        return;
    }
    rt->PushClipRect(rc);
    _PaintLook(wnd, rt, states);
    // Controls that draw themselves (pictures, players) do it over the look.
    wnd->SSendMessage(WM_PAINT, reinterpret_cast<WPARAM>(rt), 0);
    // Children are drawn in index order, so where siblings overlap the later one ends up on top.
    for (int i = 0; i < wnd->GetChildrenCount(); ++i) {
        _PaintWindow(wnd->GetChild(i), rt, rcDirty, states);
    }
    rt->PopClip();
}

// The first question about a name loads and decodes the picture, and may log its failure; later
// ones are answered from the cache.
bool SWindowPainter::HasSkinPicture(const SStringW& name) {
    return !name.empty() && FindSkin(name.c_str()) != nullptr;
}

// The size of one state, not of the whole strip: a 120 by 30 picture with 4 states gives 30 by 30.
// *size is left alone when there is no picture.
bool SWindowPainter::GetSkinStateSize(const SStringW& name, CSize* size) {
    std::shared_ptr<SkinImage> skin = name.empty() ? nullptr : FindSkin(name.c_str());
    if (!skin) {
        return false;
    }
    *size = CSize(std::max(1, skin->width / skin->states), skin->height);
    return true;
}

// Hands out the skin's undecoded bytes, with its tag name as kind, and bypasses the cache of
// decoded pictures. kind is already written when the name is known, even if reading the bytes then
// fails.
bool SWindowPainter::ReadSkinSource(const SStringW& name, SStringW* kind, std::string* bytes) {
    ResourceCache& cache = Cache();
    std::wstring type, file;
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        if (!cache.skinsLoaded) {
            LoadSkinsLocked(cache);
        }
        auto node = cache.skinNodes.find(name.c_str());
        if (node == cache.skinNodes.end()) {
            return false;
        }
        *kind = S_CA2W(node->second.name()).c_str();
        std::wstring src = S_CA2W(node->second.attribute("src").value()).c_str();
        size_t colon = src.find(L':');
        type = colon == std::wstring::npos ? L"PNG" : src.substr(0, colon);
        file = colon == std::wstring::npos ? src : src.substr(colon + 1);
    }
    // type and file were copied out of the node above, so the resource is read after the lock has
    // been released.
    SApplication* app = SApplication::getSingletonPtr();
    return app && app->GetResProviderMgr()->GetRawBuffer(type.c_str(), file.c_str(), bytes);
}

// Returns true when the skin takes the place of the flat face, in which case _PaintLook leaves out
// its own background and border. False means that no skin is named or that it has no picture.
bool SWindowPainter::_DrawSkin(SWindow* wnd, IRenderTarget* rt, const CRect& rc, int state, BYTE alpha) {
    SStringW name = wnd->GetAttribute(L"skin");
    if (name.empty()) {
        return false;
    }
    std::shared_ptr<SkinImage> skin = FindSkin(name.c_str());
    if (!skin) {
        return false;
    }
    // Tested only after FindSkin succeeded, so a player whose skin does not load still gets the
    // flat box.
    if (sobj_cast<SGifPlayer>(wnd) != nullptr) {
        return true;  // the player draws its animation's frames over the look
    }
    // The picture holds its states side by side; a state it lacks draws
    // the normal one.
    const int part = std::max(1, skin->width / skin->states);
    const int index = state < skin->states ? state : 0;
    // Copies the columns of one state into a buffer of their own, since the draw calls take a
    // tightly packed picture. With width 120 and 4 states, part is 30 and the pushed state starts
    // at column 60, so row y begins at byte (y * 120 + 60) * 4.
    std::vector<uint8_t> piece(size_t(part) * skin->height * 4);
    for (int y = 0; y < skin->height; ++y) {
        std::copy_n(skin->rgba.data() + (size_t(y) * skin->width + size_t(index) * part) * 4,
                    size_t(part) * 4, piece.data() + size_t(y) * part * 4);
    }
    if (skin->nineGrid) {
        rt->DrawBitmap9Patch(rc, piece.data(), part, skin->height, skin->margins, alpha);
    } else {
        rt->DrawBitmapEx(rc, piece.data(), part, skin->height, alpha, true);
    }
    return true;
}

// Draws one window without its children, from back to front: skin, selected row, flat face and
// border, then the content. Check and radio boxes, combo boxes, progress bars and edits finish in
// their own branch and return; other windows reach the plain caption at the end.
void SWindowPainter::_PaintLook(SWindow* wnd, IRenderTarget* rt, const States& states) {
    const CRect rc = wnd->GetWindowRect();
    if (rc.IsRectEmpty()) {
        return;
    }
    const bool disabled = wnd->IsDisabled(TRUE) != FALSE;
    const bool hover = !disabled && states.hover == wnd;
    // The pointer must still be over the window, so a button held down while the pointer is
    // dragged off it goes back to its normal look.
    const bool pushed = !disabled && states.pushed == wnd && hover;
    const int state = disabled ? kDisabled : pushed ? kPushed : hover ? kHover : kNormal;
    BYTE alpha = 255;
    if (SStringW a = wnd->GetAttribute(L"alpha"); !a.empty()) {
        // An alpha that is not a single number counts as opaque, and a number outside 0 to 255 is
        // clamped.
        std::vector<int> n = Numbers(a.c_str());
        alpha = n.size() == 1 ? static_cast<BYTE>(std::clamp(n[0], 0, 255)) : 255;
    }
    int border = 0;
    const CRect inner = Inner(wnd, rc, &border);
    const bool isButton = wnd->IsClass(L"button") != FALSE;
    const bool isCheck = wnd->IsClass(L"check") != FALSE, isRadio = wnd->IsClass(L"radio") != FALSE;
    const bool isEdit = sobj_cast<SRichEdit>(wnd) != nullptr;
    const bool isLink = wnd->IsClass(L"link") != FALSE;
    const SFontDesc font = ParseFont(wnd->GetAttribute(L"font"), wnd->GetScale());
    uint32_t text = ColorAttr(wnd, L"colorText", isLink ? kLink : kPainterText);
    if (disabled) {
        text = ColorAttr(wnd, L"colorTextDisable", kGrayText);
    }
    text = WithAlpha(text, alpha);

    uint32_t bkgnd = 0;
    const bool hasBkgnd = ParseColor(wnd->GetAttribute(L"colorBkgnd"), &bkgnd);
    uint32_t borderColor = 0;
    const bool hasBorder = ParseColor(wnd->GetAttribute(L"colorBorder"), &borderColor);
    // Must run before the flat drawing below, which depends on its result.
    const bool skinned = _DrawSkin(wnd, rt, rc, state, alpha);
    if (SListView* list =
            sobj_cast<SItemPanel>(wnd) != nullptr ? sobj_cast<SListView>(wnd->GetParent()) : nullptr;
        list != nullptr && list->GetSel() >= 0 && list->GetItemPanel(list->GetSel()) == wnd) {
        // The selected row: the colour its template names, or the system's.
        uint32_t selected = kSelection;
        // The row's own colorSelected comes first, then the one on the list's template, then
        // kSelection. A missing template attribute reads as an empty string, which ParseColor
        // refuses.
        if (!ParseColor(wnd->GetAttribute(L"colorSelected"), &selected)) {
            const char* named = list->GetTemplate().attribute("colorSelected").value();
            if (named == nullptr || !ParseColor(S_CA2W(named).c_str(), &selected)) {
                selected = kSelection;
            }
        }
        rt->FillSolidRect(rc, WithAlpha(selected, alpha));
    }
    if (!skinned) {
        // True when a skin is named but _DrawSkin found no picture for it. A plain window with
        // neither skin nor colours gets no face at all.
        const bool flatSkin = !wnd->GetAttribute(L"skin").empty();
        if (isButton || (flatSkin && !hasBkgnd)) {
            // A button, or a skin without its picture: a flat box in the
            // window's colours (the button's own by state when it has none).
            uint32_t face = hasBkgnd   ? bkgnd
                            : disabled ? kButtonDisabled
                            : pushed   ? kButtonPushed
                            : hover    ? kButtonHover
                                       : kButtonFace;
            rt->FillSolidRoundRect(rc, 3, WithAlpha(face, alpha));
            rt->DrawRoundRect(rc, 3,
                              WithAlpha(hasBorder ? borderColor
                                        : hover   ? kAccent
                                                  : kButtonBorder,
                                        alpha),
                              1);
        } else {
            if (hasBkgnd) {
                rt->FillSolidRect(rc, WithAlpha(bkgnd, alpha));
            }
            if (isEdit) {
                if (!hasBkgnd) {
                    rt->FillSolidRect(rc, WithAlpha(kEditFace, alpha));
                }
                rt->DrawRectangle(rc, WithAlpha(states.focus == wnd ? kAccent : kButtonBorder, alpha), 1);
            }
            // The frame is at least one pixel thick even without a margin; with margin "3" it is
            // three.
            if (hasBorder) {
                rt->DrawRectangle(rc, WithAlpha(borderColor, alpha), std::max(1, border));
            }
        }
    }
    SStringW caption = wnd->GetWindowText();
    if (isCheck || isRadio) {
        // The box is 13 pixels at scale 100 and 13 * 150 / 100 = 19 at 150, but no taller than the
        // window. It is centred vertically at the left edge of the window itself, not of the
        // margin's inside.
        const int box = std::min<int>(13 * wnd->GetScale() / 100, rc.Height());
        CRect mark(rc.left, rc.top + (rc.Height() - box) / 2, rc.left + box,
                   rc.top + (rc.Height() - box) / 2 + box);
        const uint32_t edge = WithAlpha(hover ? kAccent : 0xFF333333, alpha);
        if (isRadio) {
            rt->FillSolidRoundRect(mark, box / 2, WithAlpha(kEditFace, alpha));
            rt->DrawRoundRect(mark, box / 2, edge, 1);
            if (wnd->IsChecked()) {
                CRect dot = mark;
                // With a box of 13 the inset is 13 / 4 + 1 = 4 on each side, which leaves a dot 5
                // pixels across.
                dot.DeflateRect(box / 4 + 1, box / 4 + 1, box / 4 + 1, box / 4 + 1);
                rt->FillSolidRoundRect(dot, box / 2, edge);
            }
        } else {
            rt->FillSolidRect(mark, WithAlpha(wnd->IsChecked() ? kAccent : kEditFace, alpha));
            rt->DrawRectangle(mark, edge, 1);
            if (wnd->IsChecked()) {
                // The tick is two strokes that share their lower point. In a box of 13 at the
                // origin they run from (2, 6) to (5, 9) and on to (10, 3).
                rt->DrawLine(POINT{mark.left + 2, mark.top + box / 2},
                             POINT{mark.left + box / 2 - 1, mark.bottom - 4}, 0xFFFFFFFF, 2);
                rt->DrawLine(POINT{mark.left + box / 2 - 1, mark.bottom - 4},
                             POINT{mark.right - 3, mark.top + 3}, 0xFFFFFFFF, 2);
            }
        }
        CRect label = inner;
        // Replaces the left margin: the label starts 4 pixels after the box, while the other three
        // sides keep their margins.
        label.left = mark.right + 4;
        rt->DrawText(caption.c_str(), label, TextFormat(wnd, DT_LEFT), text, font);
        return;
    }
    if (sobj_cast<SComboBox>(wnd) != nullptr) {
        // Closed: the chosen text in an edit's face, and the drop arrow in a
        // square at the right.
        if (!skinned && !hasBkgnd) {
            rt->FillSolidRect(rc, WithAlpha(disabled ? kButtonDisabled : kEditFace, alpha));
        }
        if (!skinned && !hasBorder) {
            rt->DrawRectangle(rc, WithAlpha(hover || states.focus == wnd ? kAccent : kButtonBorder, alpha),
                              1);
        }
        // The arrow's square is as wide as the inside is high, but takes no more than half the
        // width, so a narrow box keeps room for text. For an inside of 100 by 24 at the origin,
        // side is 24 and half is 6; the strokes run from (82, 9) down to (88, 15) and up to (94,
        // 9).
        const int side = std::min<int>(inner.Height(), inner.Width() / 2);
        CRect arrow(inner.right - side, inner.top, inner.right, inner.bottom);
        const int half = std::max(2, side / 4);
        const POINT tip{arrow.left + arrow.Width() / 2, arrow.top + arrow.Height() / 2 + half / 2};
        const uint32_t ink = WithAlpha(disabled ? kGrayText : 0xFF333333, alpha);
        rt->DrawLine(POINT{tip.x - half, tip.y - half}, tip, ink, 2);
        rt->DrawLine(tip, POINT{tip.x + half, tip.y - half}, ink, 2);
        CRect area = inner;
        area.DeflateRect(3, 1, 3, 1);
        // Keeps the text clear of the arrow, and keeps the right edge from passing left of the
        // left one in a very narrow box.
        area.right = std::max(area.left, arrow.left - 2);
        rt->DrawText(caption.c_str(), area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, text,
                     font);
        return;
    }
    if (SProgress* progress = sobj_cast<SProgress>(wnd)) {
        int lo = 0, hi = 100;
        progress->GetRange(&lo, &hi);
        rt->FillSolidRect(inner, WithAlpha(kTrack, alpha));
        // An empty or reversed range shows only the track. The test also protects the division by
        // hi - lo and gives std::clamp the ordered limits it requires.
        if (hi > lo) {
            const int value = std::clamp(progress->GetValue(), lo, hi);
            CRect done = inner;
            // The product is taken in 64 bits because width times value can exceed an int for
            // large ranges. Width 200 and value 25 in 0 to 100 fill 50 pixels.
            done.right = inner.left + static_cast<int>(int64_t(inner.Width()) * (value - lo) / (hi - lo));
            rt->FillSolidRect(done, WithAlpha(ColorAttr(wnd, L"colorBar", kBar), alpha));
        }
        return;
    }
    if (isEdit) {
        CRect area = inner;
        area.DeflateRect(3, 1, 3, 1);
        // A password box shows one dot for each character, never the text.
        if (wnd->GetAttribute(L"password") == L"1") {
            // The length stays the same, so the selection and caret positions computed from
            // character counts below still apply.
            caption.assign(caption.size(), L'\u25CF');
        }
        long selStart = 0, selEnd = 0;
        // The cast needs no check, because isEdit is true only when sobj_cast found an SRichEdit.
        static_cast<SRichEdit*>(wnd)->GetSel(selStart, selEnd);
        const bool focused = states.focus == wnd;
        if (caption.empty()) {
            // The resolved hint: the attribute itself may name a resource.
            SStringW cue = static_cast<SRichEdit*>(wnd)->GetCueText();
            // The hint shows only while the edit is empty and without focus; with focus, only the
            // caret is drawn.
            if (!cue.empty() && !focused) {
                rt->DrawText(cue.c_str(), area, DT_LEFT | DT_VCENTER | DT_SINGLELINE, kGrayText, font);
            }
        } else {
            if (focused && selEnd > selStart) {
                // The selection's place is measured in whole characters of
                // the font's size; a picture of the text, not its metrics.
                const int cell = std::max(1, font.size / 2);
                // With a font size of 14 a cell is 7 pixels, so a selection from 2 to 5 covers 14
                // to 35 pixels from the text's left edge. It is filled before the text so that the
                // characters stay readable on it.
                CRect sel(area.left + int(selStart) * cell, area.top, area.left + int(selEnd) * cell,
                          area.bottom);
                rt->FillSolidRect(sel, kSelection);
            }
            rt->DrawText(caption.c_str(), area, DT_LEFT | DT_VCENTER | DT_SINGLELINE, text, font);
        }
        if (focused) {
            const int cell = std::max(1, font.size / 2);
            const int x = std::min<int>(area.right - 1, area.left + int(caption.size()) * cell);
            rt->DrawLine(POINT{x, area.top + 2}, POINT{x, area.bottom - 2}, text, 1);
        }
        return;
    }
    // What is left are windows with a plain caption. Buttons centre it and others start at the
    // left, unless the align attribute says otherwise.
    if (!caption.empty()) {
        CRect area = inner;
        if (isButton) {
            area.DeflateRect(2, 1, 2, 1);
        }
        rt->DrawText(caption.c_str(), area, TextFormat(wnd, isButton ? DT_CENTER : DT_LEFT), text, font);
    }
}

}  // namespace SOUI
