// A play task: an update task that hands its animation record to a player and
// finishes when the player reports.
#pragma once

#include "CUpdateTask.h"
#include "IPlayAnimation.h"

template <class T>
class CPlayAnimationTask : public CUpdateTask, public IPlayAnimationCompledtedCallBack {
public:
    explicit CPlayAnimationTask(IPlayAnimation<T>* pPlayer) : m_pPlayer(pPlayer) {}
    ~CPlayAnimationTask() override {
        // Dropped while its player still plays (an executor gone without
        // Stop): the player must not report to a freed task.
        if (IsRunning() && m_pPlayer) {
            m_pPlayer->ForgetCompletedCallBack(this);
        }
    }

    void Execute() override {
        SetRunning(true);
        if (m_pPlayer) {
            m_pPlayer->PlayAnimation(m_info, this);
        }
    }
    void Cancel() override {
        if (IsRunning() && m_pPlayer) {
            m_pPlayer->EndAnimation();
        }
    }
    virtual void SetInfo(const T& info) { m_info = info; }
    virtual T GetInfo() { return m_info; }

    void OnPlayAnimationCompleted() override {
        SetRunning(false);
        if (m_pCompletedCallBack) {
            m_pCompletedCallBack->OnTaskCompleted();  // last: it may destroy this task
        }
    }

protected:
    T m_info{};
    IPlayAnimation<T>* m_pPlayer;
};
