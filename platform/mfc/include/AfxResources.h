// The program's resources as the MFC subset reads them: on Windows they are
// compiled into the program; here the program hands the framework a small
// table of dialog templates and icon ids before the framework starts (a
// registrar object at namespace scope does it).
#pragma once

#include <windows.h>

// One control of a dialog template: a framework window class ("Static"),
// its text, id, style and place in dialog units (one unit is one pixel
// here).
struct AFX_DLGITEMTEMPLATE {
    LPCWSTR lpszClassName;
    LPCWSTR lpszText;
    UINT nID;
    DWORD dwStyle;
    int x, y, cx, cy;
};

struct AFX_DLGTEMPLATE {
    UINT nID;
    DWORD dwStyle;
    DWORD dwExStyle;
    int x, y, cx, cy;
    LPCWSTR lpszCaption;
    LPCWSTR lpszFontName;
    WORD wPointSize;
    const AFX_DLGITEMTEMPLATE* pItems;
    int nItems;
};

// Adds templates and icons; a later entry with the same id replaces the
// earlier one.
void AfxAddDialogTemplates(const AFX_DLGTEMPLATE* pTemplates, int nCount);
void AfxAddIconResources(const UINT* pIDs, int nCount);
// NULL when the program has no such template.
const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT nID);
// The icon's handle, the same for every load (as a shared icon is on
// Windows); NULL when the program has no such icon.
HICON AfxLoadIconResource(UINT nID);

// Registers a program's table when the program starts.
struct AfxResourceRegistrar {
    AfxResourceRegistrar(const AFX_DLGTEMPLATE* pTemplates, int nTemplates, const UINT* pIcons, int nIcons) {
        AfxAddDialogTemplates(pTemplates, nTemplates);
        AfxAddIconResources(pIcons, nIcons);
    }
};
