// The role logic's command ids: mutex commands through OnMutexCommand,
// normal commands through OnNormalCommand (16 to 34 are the rewards' notices).
#pragma once

enum UICommandId {
    // mutex commands
    UICMD_SHOW_PPT = 1,
    UICMD_SHOW_WHITEBOARD = 2,
    UICMD_CODE_SELF = 3,
    UICMD_SHARE_TEACHER = 4,
    UICMD_SHARE_STUDENT_ALL = 5,
    UICMD_SHARE_STUDENT_SINGLE = 6,
    UICMD_SHOW_STUDENT = 7,
};

enum UINormalCommandId {
    UINCMD_MICROPHONE_ALL = 0,
    UINCMD_PEN_ALL = 1,
    UINCMD_RECORD = 2,
    UINCMD_BRUSH = 3,
    UINCMD_MICROPHONE = 4,
    UINCMD_CAMERA = 5,
    UINCMD_ENLARGE = 6,
    UINCMD_SYNC_DISPLAY_TYPE = 7,
    UINCMD_SHOW_PRACTICE = 8,
    UINCMD_POPUP_VIEW = 9,
    UINCMD_SHARE_APP = 10,
    UINCMD_CLASS_EXCITATION = 11,
    UINCMD_EXCITATION_ANIMATION = 12,
    UINCMD_START_WORKER = 13,
    UINCMD_GIFTS_SHOP = 14,
    UINCMD_LAST = 34,
};
