#include "CMultiRtcDlg.h"

#include <algorithm>
#include <climits>

#include "AgoraEventMessages.h"
#include "CAGEngineEventHandler.h"
#include "CAgoraEngine.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "MultiRtcSettings.h"
#include "PeerPayload.h"

namespace {

constexpr UINT_PTR kHeartbeatTimer = 500;
constexpr UINT kHeartbeatMs = 1000;
constexpr UINT kPeerTimeoutMs = 800;
constexpr int64_t kMaxCaptureWidth = 720;
constexpr int64_t kMaxCaptureHeight = 960;
constexpr int kIconSize = 32;  // the system's icon size

// Codes the helper sends to the homework client.
constexpr ULONG_PTR kCodeAliveWithEngine = 1;
constexpr ULONG_PTR kCodeAliveNoEngine = 2;
constexpr ULONG_PTR kCodeRequestReceived = 3;

const wchar_t kPeerClass[] = L"SOUIHOST";
const wchar_t kPeerTitle[] = L"TARVO_LIVE";
const wchar_t kPeerProgram[] = L"TarvoLive.exe";

int ClampToInt(int64_t value) {
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value)));
}

int RoundTowardZeroTo4(int64_t value) {
    return ClampToInt(value) / 4 * 4;
}

struct WindowOfProcess {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindWindowOfProcess(HWND hWnd, LPARAM lParam) {
    auto* search = reinterpret_cast<WindowOfProcess*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(hWnd, &processId);
    if (processId == search->processId) {
        search->found = hWnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// clang-format off
BEGIN_MESSAGE_MAP(CMultiRtcDlg, CDialogEx)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_COPYDATA()
    ON_MESSAGE(WM_MULTIRTC_CREATE_ENGINE, &CMultiRtcDlg::OnCreateEngine)
    ON_MESSAGE(WM_MULTIRTC_JOIN_LEAVE, &CMultiRtcDlg::OnJoinOrLeave)
    ON_WM_TIMER()
    ON_WM_CLOSE()
END_MESSAGE_MAP()
// clang-format on

CMultiRtcDlg::CMultiRtcDlg(CWnd* pParent) : CDialogEx(IDD, pParent) {
    m_hIcon =
        AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : AfxLoadIconResource(IDR_MAINFRAME);
}

void CMultiRtcDlg::ComputeCaptureSize(const RECT& region, int* width, int* height) {
    int64_t w = static_cast<int64_t>(region.right) - region.left;
    int64_t h = static_cast<int64_t>(region.bottom) - region.top;
    if (w * h > kMaxCaptureWidth * kMaxCaptureHeight) {
        w = kMaxCaptureWidth;
        h = kMaxCaptureWidth * kMaxCaptureHeight / kMaxCaptureWidth;
    }
    *width = RoundTowardZeroTo4(w);
    *height = RoundTowardZeroTo4(h);
}

BOOL CMultiRtcDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    RECT workArea = {0, 0, 0, 0};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    m_rcCapture.left = 0;
    m_rcCapture.bottom = workArea.bottom;

    m_strAppId = MultiRtcSettings::GetAppId();

    // No taskbar button, no size: nobody sees the helper.
    ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
    MoveWindow(0, 0, 0, 0);

    SetTimer(kHeartbeatTimer, kHeartbeatMs, nullptr);
    Loglane::InfoLog("CMultiRtcDlg::OnInitDialog() work area bottom %d", static_cast<int>(workArea.bottom));
    return TRUE;
}

LRESULT CMultiRtcDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= kAgoraEventFirst && message <= kAgoraEventLast) {
        FreeAgoraEventRecord(message, wParam, lParam);
        return 0;
    }
    return CDialogEx::WindowProc(message, wParam, lParam);
}

void CMultiRtcDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        CRect rect;
        GetClientRect(&rect);
        int x = (rect.Width() - kIconSize + 1) / 2;
        int y = (rect.Height() - kIconSize + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialogEx::OnPaint();
    }
}

HCURSOR CMultiRtcDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

bool CMultiRtcDlg::_IsFromPeer(CWnd* pWnd) const {
    if (pWnd == nullptr) {
        return false;
    }
    DWORD senderProcessId = 0;
    ::GetWindowThreadProcessId(pWnd->GetSafeHwnd(), &senderProcessId);
    if (senderProcessId == 0) {
        return false;
    }
    DWORD peerWindowProcessId = 0;
    if (m_hPeerWnd != nullptr) {
        ::GetWindowThreadProcessId(m_hPeerWnd, &peerWindowProcessId);
    }
    return senderProcessId == peerWindowProcessId || senderProcessId == m_dwPeerProcessId;
}

BOOL CMultiRtcDlg::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct) {
    ULONG_PTR code = pCopyDataStruct->dwData;
    if (!_IsFromPeer(pWnd)) {
        DWORD senderProcessId = 0;
        if (pWnd != nullptr) {
            ::GetWindowThreadProcessId(pWnd->GetSafeHwnd(), &senderProcessId);
        }
        Loglane::ErrorLog(
            "CMultiRtcDlg::OnCopyData() code %lu from process %u, not the homework client: ignored",
            static_cast<unsigned long>(code), senderProcessId);
        return CDialogEx::OnCopyData(pWnd, pCopyDataStruct);
    }
    Loglane::InfoLog("CMultiRtcDlg::OnCopyData() code %lu, %u bytes", static_cast<unsigned long>(code),
                     pCopyDataStruct->cbData);
    switch (code) {
        case 0:
            m_strChannelName = PeerPayload::ReadWideText(*pCopyDataStruct);
            break;
        case 1:
            m_strToken = PeerPayload::ReadNarrowText(*pCopyDataStruct);
            break;
        case 2: {
            int32_t uid = 0;
            if (!PeerPayload::ReadInt32(*pCopyDataStruct, 0, &uid)) {
                Loglane::ErrorLog("CMultiRtcDlg::OnCopyData() code 2 with %u bytes, 4 needed: ignored",
                                  pCopyDataStruct->cbData);
                break;
            }
            m_nUid = uid;
            Loglane::InfoLog("CMultiRtcDlg::OnCopyData() uid %u", static_cast<uint32_t>(m_nUid));
            break;
        }
        case 3: {
            int32_t top = 0, right = 0;
            if (!PeerPayload::ReadInt32(*pCopyDataStruct, 0, &top) ||
                !PeerPayload::ReadInt32(*pCopyDataStruct, 1, &right)) {
                Loglane::ErrorLog("CMultiRtcDlg::OnCopyData() code 3 with %u bytes, 8 needed: ignored",
                                  pCopyDataStruct->cbData);
                break;
            }
            m_rcCapture.top = top;
            m_rcCapture.right = right;
            ComputeCaptureSize(m_rcCapture, &m_nCaptureWidth, &m_nCaptureHeight);
            Loglane::InfoLog("CMultiRtcDlg::OnCopyData() capture region top %d right %d: %d x %d", top, right,
                             m_nCaptureWidth, m_nCaptureHeight);
            break;
        }
        case 4:
            PostMessage(WM_MULTIRTC_CREATE_ENGINE, 1, 0);
            break;
        case 5:
            PostMessage(WM_MULTIRTC_JOIN_LEAVE, 1, 0);
            break;
        case 6:
            PostMessage(WM_MULTIRTC_JOIN_LEAVE, 0, 0);
            break;
        case 7:
        case 8:
            break;
        default:
            Loglane::ErrorLog("CMultiRtcDlg::OnCopyData() unknown code %lu: ignored",
                              static_cast<unsigned long>(code));
            break;
    }
    return CDialogEx::OnCopyData(pWnd, pCopyDataStruct);
}

void CMultiRtcDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kHeartbeatTimer) {
        if (!FindPeerWindow()) {
            Loglane::InfoLog("CMultiRtcDlg::OnTimer() the homework client is gone: closing");
            SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            SendPeerCode(m_bBeforeEngine ? kCodeAliveNoEngine : kCodeAliveWithEngine);
        }
    }
    CDialogEx::OnTimer(nIDEvent);
}

bool CMultiRtcDlg::FindPeerWindow() {
    if (HWND peer = ::FindWindowW(kPeerClass, kPeerTitle)) {
        m_hPeerWnd = peer;
        return true;
    }
    bool found = false;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot != INVALID_HANDLE_VALUE && snapshot != nullptr) {
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
             more = ::Process32NextW(snapshot, &entry)) {
            if (entry.th32ProcessID != 0 && KesWin32::EqualNoCase(entry.szExeFile, kPeerProgram)) {
                m_dwPeerProcessId = entry.th32ProcessID;
                found = true;
            }
        }
        ::CloseHandle(snapshot);
    }
    if (found) {
        WindowOfProcess search{m_dwPeerProcessId, nullptr};
        ::EnumWindows(FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            m_hPeerWnd = search.found;
        }
    }
    return found;
}

void CMultiRtcDlg::SendPeerCode(ULONG_PTR code) {
    COPYDATASTRUCT data{code, 0, nullptr};
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(m_hPeerWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                               kPeerTimeoutMs, &result)) {
        Loglane::ErrorLog("CMultiRtcDlg::SendPeerCode(%lu) not answered (%u)",
                          static_cast<unsigned long>(code), ::GetLastError());
    }
}

LRESULT CMultiRtcDlg::OnCreateEngine(WPARAM, LPARAM) {
    if (!m_bEngineMade) {
        CreateEngine();
    }
    return 0;
}

void CMultiRtcDlg::CreateEngine() {
    Loglane::InfoLog("CMultiRtcDlg::CreateEngine()");
    m_bBeforeEngine = false;
    // The helper's handler writes the remote video's size as a debug line.
    GetAgoraEventHandler().SetRemoteVideoStatsLine(true);
    m_lpAgoraObject = CAgoraEngine::GetInstance(m_strAppId.c_str());
    m_lpRtcEngine = CAgoraEngine::GetRtcEngine();
    if (m_lpRtcEngine != nullptr) {
        m_lpRtcEngine->setChannelProfile(agora::rtc::CHANNEL_PROFILE_LIVE_BROADCASTING);
        m_lpRtcEngine->setVideoProfile(20, false);
    }
    m_lpAgoraObject->EnableVideo(true);
    m_lpAgoraObject->SetClientRole(agora::rtc::CLIENT_ROLE_BROADCASTER);
    // The screen region is the helper's only video: the camera, which a
    // broadcaster's engine would otherwise start, stays off (a join whose
    // region the engine refuses must not put the camera into the channel).
    m_lpAgoraObject->EnableLocalVideo(false);
    m_lpAgoraObject->MuteLocalAudio(true);
    m_lpAgoraObject->MuteLocalVideo(true);
    m_lpAgoraObject->MuteAllRemoteVideo(true);
    m_lpAgoraObject->MuteAllRemoteAudio(true);
    if (m_lpRtcEngine != nullptr) {
        agora::rtc::RtcEngineParameters(*m_lpRtcEngine).muteAllRemoteAudioStreams(true);
    }
    m_lpAgoraObject->SetNotifyWnd(GetSafeHwnd());
    m_bEngineMade = true;
}

RECT CMultiRtcDlg::_ScreenRect() const {
    RECT rect = m_rcCapture;
    // The engine takes the rectangle's width and height as ints: a region
    // that reaches further than that is cut at the far edge of what an int
    // can span.
    if (static_cast<int64_t>(rect.right) - rect.left > INT_MAX) {
        rect.right = static_cast<LONG>(static_cast<int64_t>(rect.left) + INT_MAX);
    }
    if (static_cast<int64_t>(rect.right) - rect.left < INT_MIN) {
        rect.right = static_cast<LONG>(static_cast<int64_t>(rect.left) + INT_MIN);
    }
    if (static_cast<int64_t>(rect.bottom) - rect.top > INT_MAX) {
        rect.top = static_cast<LONG>(static_cast<int64_t>(rect.bottom) - INT_MAX);
    }
    if (static_cast<int64_t>(rect.bottom) - rect.top < INT_MIN) {
        rect.top = static_cast<LONG>(static_cast<int64_t>(rect.bottom) - INT_MIN);
    }
    return rect;
}

LRESULT CMultiRtcDlg::OnJoinOrLeave(WPARAM wParam, LPARAM) {
    bool join = wParam != 0;
    Loglane::InfoLog("CMultiRtcDlg::OnJoinOrLeave(%d)", join ? 1 : 0);
    SendPeerCode(kCodeRequestReceived);
    if (!m_bEngineMade) {
        CreateEngine();
    }
    if (m_lpAgoraObject == nullptr) {
        return 0;  // the dialog is closing: the channel is left already
    }
    if (join) {
        m_lpAgoraObject->JoinChannel(m_strChannelName.c_str(), static_cast<uint32_t>(m_nUid),
                                     m_strToken.c_str());
        m_lpAgoraObject->MuteAllRemoteVideo(true);
        m_lpAgoraObject->MuteAllRemoteAudio(true);
        RECT screen = _ScreenRect();
        m_lpAgoraObject->EnableScreenCapture(nullptr, 15, &screen, true, true, 2000, m_nCaptureWidth,
                                             m_nCaptureHeight);
        m_lpAgoraObject->MuteLocalVideo(false);
        m_lpAgoraObject->MuteLocalAudio(true);
    } else {
        m_lpAgoraObject->EnableScreenCapture(nullptr, 0, nullptr, false, false, 0, 0, 0);
        m_lpAgoraObject->MuteLocalVideo(true);
        m_lpAgoraObject->MuteLocalAudio(true);
        m_lpAgoraObject->LeaveChannel();
    }
    return 0;
}

void CMultiRtcDlg::OnClose() {
    Loglane::InfoLog("CMultiRtcDlg::OnClose()");
    if (m_lpAgoraObject != nullptr) {
        m_lpAgoraObject->EnableScreenCapture(nullptr, 0, nullptr, false, false, 0, 0, 0);
        m_lpAgoraObject->MuteLocalVideo(true);
        m_lpAgoraObject->LeaveChannel();
        m_lpAgoraObject->EnableVideo(false);
        m_lpAgoraObject = nullptr;
        m_lpRtcEngine = nullptr;
    }
    CDialogEx::OnClose();
}
