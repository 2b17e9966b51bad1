// The play task of a tile's blocks window.
#pragma once

#include "CPlayAnimationTask.h"
#include "UsAnimationInfo.h"

class CPlayBlocksAnimationTask : public CPlayAnimationTask<UsBlocksInfo> {
public:
    explicit CPlayBlocksAnimationTask(IPlayAnimation<UsBlocksInfo>* pPlayer)
        : CPlayAnimationTask<UsBlocksInfo>(pPlayer) {}
};
