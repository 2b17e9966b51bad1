// What the three animation players do alike: load a picture into an APNG
// player for one pass, with the adapter that ends the animation after it.
#pragma once

#include <memory>
#include <string>

#include "CApngAniPlayer.h"
#include "IPlayAnimation.h"

// True when the picture was loaded (the player shown, loop target 1, the
// adapter made on first use and handed over). A missing file or empty path
// gives false and leaves the player untouched.
template <class T>
bool LoadApngForOnePass(CApngAniPlayer* pPlayer, const std::wstring& strPath, const char* pszLogFormat,
                        std::shared_ptr<PlayApngAniCompleted<T>>& pAdapter, IPlayAnimation<T>* pOwner);

bool ApngPictureExists(const std::wstring& strPath);
void LogApngLoad(const char* pszLogFormat, const std::wstring& strPath);

template <class T>
bool LoadApngForOnePass(CApngAniPlayer* pPlayer, const std::wstring& strPath, const char* pszLogFormat,
                        std::shared_ptr<PlayApngAniCompleted<T>>& pAdapter, IPlayAnimation<T>* pOwner) {
    if (!pPlayer || !ApngPictureExists(strPath)) {
        return false;
    }
    LogApngLoad(pszLogFormat, strPath);
    pPlayer->SetVisible(TRUE, TRUE);
    pPlayer->RequestRelayout();
    pPlayer->InitApng(strPath.c_str());
    pPlayer->SetLoopCount(1);
    if (!pAdapter) {
        pAdapter = std::make_shared<PlayApngAniCompleted<T>>(pOwner);
    }
    pPlayer->SetAniCompletedCallBack(pAdapter);
    return true;
}
