// The class reward state that everybody sees: the animation id of the last
// class reward and each student's total reward count.
#pragma once

#include <map>
#include <mutex>
#include <string>

class CClassExcitationData {
public:
    static CClassExcitationData* GetInstance();

    void SetGiftId(int id);
    int GetGiftId() const;
    void SetExcitationNum(int uid, int count);
    // 0 for a uid that was never stored.
    int GetExcitationNum(int uid) const;
    // Takes "nCount" of the uid's section of the teacher's list file.
    void RefreshExcitationNum(int uid);
    // {"MsgType":2,"data":[{"uid":..,"ExcitationNum":..},..]} for the present
    // students, counts refreshed from the list file, compact.
    std::string BuildExcitationNumMsg();

private:
    CClassExcitationData() = default;

    mutable std::mutex m_lock;
    int m_giftId = 0;
    std::map<int, int> m_counts;
};
