#include "SComboDropWnd.h"

#include <algorithm>
#include <vector>

#include "SCairoRenderTarget.h"
#include "SHostWnd.h"
#include "SPopupWnd.h"

namespace SOUI {

namespace {

const wchar_t kDropClass[] = L"KesComboDrop";
constexpr uint32_t kFace = 0xFFFFFFFF;
constexpr uint32_t kBorder = 0xFF7A7A7A;
constexpr uint32_t kChosen = 0xFF99C9EF;
constexpr uint32_t kHover = 0xFFE5F1FB;
constexpr uint32_t kText = 0xFF000000;
constexpr int kMaxRows = 12;

struct DropState {
    HWND host = nullptr;
    SComboBox* combo = nullptr;  // followed only while it is in the host's tree
    HWND window = nullptr;
    int hover = -1;
};

thread_local DropState t_drop;

// Whether `wnd` is still a window of the host's tree: the list never
// reaches into a combo box that went while it was open.
bool InTree(HWND host, SWindow* wnd) {
    SWindow* root = SHostWnd::FromHwnd(host);
    std::vector<SWindow*> pending;
    if (root != nullptr) {
        pending.push_back(root);
    }
    while (!pending.empty()) {
        SWindow* current = pending.back();
        pending.pop_back();
        if (current == wnd) {
            return true;
        }
        for (int i = 0; i < current->GetChildrenCount(); ++i) {
            pending.push_back(current->GetChild(i));
        }
    }
    return false;
}

SComboBox* LiveCombo() {
    return t_drop.combo != nullptr && InTree(t_drop.host, t_drop.combo) ? t_drop.combo : nullptr;
}

}  // namespace

const wchar_t* SComboDropWnd::ClassName() {
    return kDropClass;
}

void SComboDropWnd::Open(HWND host, SComboBox* combo) {
    Close(nullptr);
    if (combo == nullptr || combo->GetCount() == 0 || !IsWindow(host)) {
        return;
    }
    static const bool registered = SPopupWnd::Register(kDropClass, &SComboDropWnd::_WndProc);
    if (!registered) {
        return;
    }
    const CRect rc = combo->GetWindowRect();
    POINT corner{rc.left, rc.bottom};
    ClientToScreen(host, &corner);
    const int rows = std::min(combo->GetCount(), kMaxRows);
    t_drop.host = host;
    t_drop.combo = combo;
    t_drop.hover = -1;
    t_drop.window =
        CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kDropClass, L"", WS_POPUP, corner.x, corner.y + 1,
                        std::max(rc.Width(), 20), rows * kRowHeight + 2, host, nullptr, nullptr, nullptr);
    if (t_drop.window != nullptr) {
        ShowWindow(t_drop.window, SW_SHOW);
    }
}

void SComboDropWnd::Close(HWND host) {
    if (t_drop.window == nullptr || (host != nullptr && host != t_drop.host)) {
        return;
    }
    HWND window = t_drop.window;
    t_drop = DropState();
    if (IsWindow(window)) {
        DestroyWindow(window);
    }
}

void SComboDropWnd::_Choose(int row) {
    SComboBox* combo = LiveCombo();
    HWND host = t_drop.host;
    Close(host);
    if (combo != nullptr && row >= 0 && row < combo->GetCount()) {
        combo->SelectByUser(row);
    }
}

void SComboDropWnd::_Paint(HWND window) {
    SPopupWnd::Paint(window, kFace, kBorder, [window](SCairoRenderTarget& rt, const RECT& all) {
        SComboBox* combo = window == t_drop.window ? LiveCombo() : nullptr;
        if (combo == nullptr) {
            return;
        }
        SFontDesc font;
        for (int row = 0; row < std::min(combo->GetCount(), kMaxRows); ++row) {
            const RECT line{1, 1 + row * kRowHeight, all.right - 1, 1 + (row + 1) * kRowHeight};
            if (row == combo->GetCurSel()) {
                rt.FillSolidRect(line, kChosen);
            } else if (row == t_drop.hover) {
                rt.FillSolidRect(line, kHover);
            }
            const RECT text{line.left + 4, line.top, line.right - 4, line.bottom};
            rt.DrawText(combo->GetLBText(row).c_str(), text,
                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, kText, font);
        }
    });
}

LRESULT CALLBACK SComboDropWnd::_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const int row = (static_cast<short>(HIWORD(lParam)) - 1) / kRowHeight;
    switch (message) {
        case WM_PAINT:
            _Paint(window);
            return 0;
        case WM_MOUSEMOVE:
            if (window == t_drop.window && row != t_drop.hover) {
                t_drop.hover = row;
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (window == t_drop.window) {
                _Choose(row);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE && window == t_drop.window) {
                Close(t_drop.host);
            }
            return 0;
        case WM_DESTROY:
            if (window == t_drop.window) {
                t_drop = DropState();
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace SOUI
