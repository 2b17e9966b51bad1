// The play task of a tile's animation window (medal obtained).
#pragma once

#include "CPlayAnimationTask.h"
#include "UsAnimationInfo.h"

class CPlayMedalAnimationTask : public CPlayAnimationTask<UsAnimationInfo> {
public:
    explicit CPlayMedalAnimationTask(IPlayAnimation<UsAnimationInfo>* pPlayer)
        : CPlayAnimationTask<UsAnimationInfo>(pPlayer) {}
};
