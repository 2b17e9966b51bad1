// The normal commands of the role logic that the rewards send or cause, and
// the one way the rewards send them.
#pragma once

#include <cstdint>
#include <string>

enum ExcitationCommandId {
    EXCITATION_GIFT_GIVEN = 16,        // giver, gift id
    EXCITATION_GIFT_GIVE_FAILED = 17,  // giver, gift id
    EXCITATION_NO_ACTION = 18,
    EXCITATION_ORNAMENT_BOUGHT_USED = 19,      // uid, ornament id
    EXCITATION_ORNAMENT_BUY_FAILED = 20,       // uid, ornament id
    EXCITATION_ORNAMENT_USED = 22,             // uid, ornament id
    EXCITATION_ORNAMENT_USE_FAILED = 23,       // uid, ornament id
    EXCITATION_NEW_MEDAL = 24,                 // own uid, medal id
    EXCITATION_BLOCKS_AWARDED = 25,            // own uid, ExcitingScoreResult* valid during the call
    EXCITATION_CURRENT_MEDAL = 26,             // own uid, medal id
    EXCITATION_CURRENT_ORNAMENT = 27,          // own uid, ornament id
    EXCITATION_GIFT_ANIMATION_READY = 28,      // uid, new UsAnimationInfo
    EXCITATION_ORNAMENT_ANIMATION_READY = 29,  // uid, new UsAnimationInfo
    EXCITATION_MEDAL_ANIMATION_READY = 30,     // uid, new UsAnimationInfo
    EXCITATION_BLOCKS_ANIMATION_READY = 31,    // uid, new UsBlocksInfo
    EXCITATION_MEDAL_PICTURE_READY = 32,       // uid, 0
    EXCITATION_ORNAMENT_PICTURE_READY = 33,    // uid, 0
    EXCITATION_OPEN_STATE_CHANGED = 34,        // own uid, 0
};

// Hands a notice to the role logic of the composition root; without one the
// notice is dropped (a heap record given with it is then the caller's).
// Returns whether a role logic took it.
bool SendExcitationNotice(int id, int uid, intptr_t data);
// The own uid of the session's data, 0 without one.
int GetExcitationOwnUid();
// The text of a string resource ("@string/name"); the name itself when the
// program has no string table (an error log says so).
std::wstring GetExcitationText(const wchar_t* name);
