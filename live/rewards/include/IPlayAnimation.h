// The player side of a play task: a player shows one animation at a time and
// reports through the callback, once, when it has ended.
#pragma once

#include <memory>

#include "IApngAniCompleted.h"

class IPlayAnimationCompledtedCallBack {
public:
    virtual ~IPlayAnimationCompledtedCallBack() = default;
    virtual void OnPlayAnimationCompleted() = 0;
};

template <class T>
class IPlayAnimation {
public:
    virtual ~IPlayAnimation() = default;
    virtual void PlayAnimation(const T& info, IPlayAnimationCompledtedCallBack* pCallBack) = 0;
    // Ends the current animation early (the end timer in 100 ms).
    virtual void EndAnimation() = 0;
    // The callback is going away (a task destroyed while it runs): the
    // player no longer reports to it.
    virtual void ForgetCompletedCallBack(IPlayAnimationCompledtedCallBack* pCallBack) = 0;
};

// Ends its player's animation when the APNG pass completes.
template <class T>
class PlayApngAniCompleted : public IApngAniCompleted {
public:
    explicit PlayApngAniCompleted(IPlayAnimation<T>* pPlayer) : m_pPlayer(pPlayer) {}
    void OnApngAniCompleted() override {
        if (m_pPlayer) {
            m_pPlayer->EndAnimation();
        }
    }

private:
    IPlayAnimation<T>* m_pPlayer;
};
