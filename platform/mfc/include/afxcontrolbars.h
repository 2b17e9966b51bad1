// The shell manager and the visual managers of the MFC subset. Nothing is
// drawn and there is no shell namespace here: the shell manager and the
// visual-manager selection are recorded (and logged) so that a program and
// its tests can see what it chose.
#pragma once

#include "afxwin.h"

class CShellManager {
public:
    CShellManager();
    ~CShellManager();
    CShellManager(const CShellManager&) = delete;
    CShellManager& operator=(const CShellManager&) = delete;

    // How many shell managers live now.
    static int GetLiveCount();
};

class CMFCVisualManager {
public:
    virtual ~CMFCVisualManager() = default;
    // Records the class that draws the framework's controls.
    static void SetDefaultManager(const CRuntimeClass* pRTI);
    // The recorded class's name; "" before a selection.
    static const char* GetDefaultManagerName();
};

class CMFCVisualManagerWindows : public CMFCVisualManager {
    DECLARE_DYNCREATE(CMFCVisualManagerWindows)
};
