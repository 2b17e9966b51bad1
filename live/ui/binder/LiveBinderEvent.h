// The events the live window takes through its binder. Messages 1207 and
// 1210 to 1216 reach the same handler with wParam as arg and lParam as data.
#pragma once

namespace KESTRIN {

enum LiveBinderEvent {
    LBE_SHOW_PAGE = 0,        // arg: display type (0 slides, 1 whiteboard, 2 own code page, -1 none)
    LBE_RELOAD_PAGE = 1,      // load the current page's address again
    LBE_ENLARGE_VIDEO = 2,    // arg: 0 enlarge, 1 restore, 2 pop-out change; data: user list (0, 2)
    LBE_UPDATE_BUTTON = 3,    // arg: 1 recording, 2 application share, else a user; data: uid or 0
    LBE_UPDATE_USER = 4,      // arg: uid, or 0 for every user
    LBE_PLACE_USERS = 5,      // arg: user list
    LBE_SHOW_EXCITATION = 6,  // arg: the student's uid
    LBE_SHOW_CLASS_EXCITATION = 7,
    LBE_TOGGLE_PROPS_TABLE = 8,
    LBE_PLAY_GIFT = 9,           // data: owned UsAnimationInfo
    LBE_PLAY_ORNAMENT = 10,      // arg: uid; data: owned UsAnimationInfo
    LBE_PLAY_MEDAL = 11,         // arg: uid; data: owned UsAnimationInfo
    LBE_PLAY_BLOCKS = 12,        // arg: uid; data: owned UsBlocksInfo
    LBE_SHOW_MEDAL = 13,         // arg: uid
    LBE_SHOW_ORNAMENT = 14,      // arg: uid
    LBE_EXCITATION_SWITCH = 15,  // arg: uid
    LBE_COUNT
};

}  // namespace KESTRIN
