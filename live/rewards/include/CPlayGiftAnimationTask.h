// The play task of the live window's gift-animation dialog.
#pragma once

#include "CPlayAnimationTask.h"
#include "UsAnimationInfo.h"

class CPlayGiftAnimationTask : public CPlayAnimationTask<UsAnimationInfo> {
public:
    explicit CPlayGiftAnimationTask(IPlayAnimation<UsAnimationInfo>* pPlayer)
        : CPlayAnimationTask<UsAnimationInfo>(pPlayer) {}
};
