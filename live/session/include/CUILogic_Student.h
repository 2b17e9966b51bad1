#pragma once

#include "CUILogic.h"

// The size of the teacher's shared application window that a "shareApp"
// message carries (normal command 10's second value on the student's side).
struct ShareAppSize {
    int width;
    int height;
};

// The student's role: follows what the teacher's classroom messages ask,
// answers the video grid's questions from the student's seat and keeps the
// student's tip line. User-interface thread only; no state of its own.
class CUILogic_Student : public virtual CUILogic {
public:
    CUILogic_Student();
    ~CUILogic_Student() override;

    // The student's command objects, kinds 1 to 7.
    KESTRIN::ICmdObj* CreateCmdObj(int id, int a, intptr_t b) override;

    int GetRole() const override { return 0; }

    // The student's logic stays active for the whole lesson.
    void SetActive(int on) override;
    void OnUserReEnter(int uid) override;
    void OnUserLeave(int uid) override;
    void _UserEnter(int uid) override;
    void DealMsg(const char* opType1, cJSON* opParam1) override;
    void UpdateLiveTip() override;

    int DoShareTeacher(int on, int arg) override;
    int DoShareStudentAll(int on, int kind) override;
    int DoShareStudentSingle(int on, int uid, int kind) override;
    int DoShowStudent(int on, int uid) override;
    // a: on; b: an ShareAppSize* of the shared window or 0.
    int OnCmdShareApp(intptr_t a, intptr_t b) override;
    int OnCmdPopupView(intptr_t a, intptr_t b) override;

    int QueryVideoVisible(CAgoraUser* user, int mode) override;
    void GetUserLiveStatus(CAgoraUser* user, int mode, int videoType, LiveStatusInfo* out) override;
    int IsSelf(CAgoraUser* user, int mode) override;
    int GetPenState(CAgoraUser* user, int mode) override;
    int GetPopupViewState(CAgoraUser* user, int mode) override;
    int GetGiftsShopState(CAgoraUser* user, int mode) override;
    bool CanShowMedal(CAgoraUser* user, int mode) override;
    bool CanShowOrnament(CAgoraUser* user, int mode) override;

private:
    void _OnClassExcitation(const char* text);
    void _OnUploadLog(const char* text);
    // The first entry of "opParam2" that names the own uid runs normal
    // command `id` for the own user.
    void _OnOwnRequest(cJSON* opParam1, int id, int open);
    void _RequestOwnRewards();
};
