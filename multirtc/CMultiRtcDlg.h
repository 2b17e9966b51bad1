// The helper's only window: an invisible dialog that finds the homework
// client's window once a second and tells it that the helper is alive, takes
// the client's commands as WM_COPYDATA (from that client's process only),
// and runs the extra channel: the engine made once, a join that publishes a
// region of the screen and nothing else, and the leave.
#pragma once

#include "afxdialogex.h"

#include <cstdint>
#include <string>

#include "IAgoraRtcEngine.h"
#include "Resource.h"

class CAgoraEngine;

#define WM_MULTIRTC_CREATE_ENGINE 2024
#define WM_MULTIRTC_JOIN_LEAVE 2025

class CMultiRtcDlg : public CDialogEx {
public:
    explicit CMultiRtcDlg(CWnd* pParent = nullptr);

    enum { IDD = IDD_MULTIRTC_DIALOG };

    // The capture size of a region: width = right - left and height =
    // bottom - top, in 64-bit arithmetic; an area over 720 x 960 becomes
    // 720 x 960; each side then rounded toward zero to a multiple of 4 (and
    // kept within an int).
    static void ComputeCaptureSize(const RECT& region, int* width, int* height);

protected:
    BOOL OnInitDialog() override;
    // The media engine's event messages carry heap records: the helper acts
    // on none of them and frees each one.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    afx_msg LRESULT OnCreateEngine(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnJoinOrLeave(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    // Looks for the homework client's window: by class and title, else by
    // the process name "TarvoLive.exe". True when the client runs.
    bool FindPeerWindow();
    // Whether a WM_COPYDATA comes from the client that FindPeerWindow found.
    bool _IsFromPeer(CWnd* pWnd) const;
    // One code to the client, bounded (a client that hangs is given up on).
    void SendPeerCode(ULONG_PTR code);
    void CreateEngine();
    // The capture region as the screen rectangle the engine takes, kept
    // within what a 32-bit width and height can express.
    RECT _ScreenRect() const;

    HICON m_hIcon;
    RECT m_rcCapture = {0, 0, 0, 0};
    std::wstring m_strAppId;
    std::wstring m_strChannelName;
    std::string m_strToken;
    int m_nUid = 0;
    int m_nCaptureWidth = 0;
    int m_nCaptureHeight = 0;
    CAgoraEngine* m_lpAgoraObject = nullptr;
    agora::rtc::IRtcEngine* m_lpRtcEngine = nullptr;
    bool m_bEngineMade = false;
    bool m_bBeforeEngine = true;
    HWND m_hPeerWnd = nullptr;
    DWORD m_dwPeerProcessId = 0;
};
