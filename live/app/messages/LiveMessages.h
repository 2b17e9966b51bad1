// Every message number that the live window's message map handles, in one
// place, with who posts it. The senders (the session, the role logic, the
// media and signalling callbacks, the browser windows and the binder family)
// include this header rather than keeping numbers of their own, so that two
// meanings of one number cannot creep in. The media engine's event range
// (1537 to 1570) is the engine handler's format, which MultiRtc reads too:
// it stays with the handler (AgoraEventMessages.h).
#pragma once

#include <windows.h>

// The session: a user joined the lesson (the user id in wParam).
constexpr UINT WM_LIVE_USER_JOINED = 1031;
// The class settings' text from the device logic: a heap record the live
// window frees.
constexpr UINT WM_LIVE_CLASS_INFO_RESULT = 1032;
// The session: the class information could not be read.
constexpr UINT WM_LIVE_CLASS_INFO_ERROR = 1033;
// A message box asked for by another thread.
constexpr UINT WM_LIVE_MESSAGE_BOX = 1062;
// The page the slides show, as a LivePptPageRecord.
constexpr UINT WM_LIVE_PPT_PAGE = 1071;
// The role logic: start the worker that the lesson start-up deferred.
constexpr UINT WM_LIVE_START_WORKER = 1094;

// The log uploader's state while the live window shows it: progress (done,
// total), failure, and the upload done. The carrier posts the same numbers
// to the log-upload dialog of either program.
constexpr UINT WM_LIVE_LOG_STATE_ON = 1200;
constexpr UINT WM_LIVE_LOG_STATE_OFF = 1201;
constexpr UINT WM_LIVE_LOG_UPLOADED = 1202;

// The binder events that reach the live window as messages: event 8, and
// events 9 to 15 (the rewards notices of the role logic, wParam arg and
// lParam a heap record the live window frees).
constexpr UINT WM_LIVE_BINDER_8 = 1207;
constexpr UINT WM_LIVE_BINDER_9 = 1210;
constexpr UINT WM_LIVE_BINDER_10 = 1211;
constexpr UINT WM_LIVE_BINDER_11 = 1212;
constexpr UINT WM_LIVE_BINDER_12 = 1213;
constexpr UINT WM_LIVE_BINDER_13 = 1214;
constexpr UINT WM_LIVE_BINDER_14 = 1215;
constexpr UINT WM_LIVE_BINDER_15 = 1216;

// The ZEGO engine's events: the event type in wParam, a plain value or a
// heap record in lParam.
constexpr UINT WM_LIVE_MEDIA_EVENT = WM_USER + 195;  // 1219
// A notice reached the role logic on another thread: refresh the tip line.
constexpr UINT WM_LIVE_UPDATE_TIP = 1240;

// What a pop-up web window posts to its owner (the owner deletes the texts,
// and the window once it is reported closed).
constexpr UINT WM_LIVE_WEB_ERROR = WM_USER + 40;        // 1064
constexpr UINT WM_LIVE_CLOSE_POPUP_WEB = WM_USER + 41;  // 1065
constexpr UINT WM_LIVE_WEB_EXCITATION = WM_USER + 182;  // 1206

// What a browser window posts to its notify window; text copies belong to
// the receiver, which frees them with delete[]. A page's "OpenBrowser"
// (1081) and "saveHomeworkResponse" (1247) copies reach the live window too,
// which has no use for them and only frees them.
constexpr UINT WM_LIVE_OPEN_BROWSER = WM_USER + 56;   // 1080
constexpr UINT WM_WEB_OPEN_BROWSER = WM_USER + 57;    // 1081
constexpr UINT WM_LIVE_WEB_EXIT = WM_USER + 66;       // 1090
constexpr UINT WM_WEB_SAVE_HOMEWORK = WM_USER + 223;  // 1247
