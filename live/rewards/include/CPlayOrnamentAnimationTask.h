// The play task of a tile's animation window (ornament put on).
#pragma once

#include "CPlayAnimationTask.h"
#include "UsAnimationInfo.h"

class CPlayOrnamentAnimationTask : public CPlayAnimationTask<UsAnimationInfo> {
public:
    explicit CPlayOrnamentAnimationTask(IPlayAnimation<UsAnimationInfo>* pPlayer)
        : CPlayAnimationTask<UsAnimationInfo>(pPlayer) {}
};
