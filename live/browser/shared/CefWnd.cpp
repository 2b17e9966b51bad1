#include "CefWnd.h"

namespace KESTRIN {

CefWnd::CefWnd(const wchar_t* pszResName) : SOUI::SHostWnd(pszResName) {}

CefWnd::~CefWnd() = default;

}  // namespace KESTRIN
