// The helper's application: one instance per user, a modal invisible
// dialog, and the end of the program when the dialog closes.
#pragma once

#include "afxwin.h"

class CMultiRtcApp : public CWinApp {
public:
    CMultiRtcApp();

    BOOL InitInstance() override;
    // The media engine's threads are stopped and joined before the program
    // ends: on this platform a process must not end under running threads.
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()
};
