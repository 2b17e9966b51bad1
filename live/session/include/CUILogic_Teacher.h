#pragma once

#include "CUILogic.h"

// The teacher's role: drives the class. Its actions end in classroom
// messages that the students' role logic follows; it synchronises the class
// state to whoever enters and answers the video grid from the teacher's
// seat. User-interface thread only; no state of its own.
class CUILogic_Teacher : public virtual CUILogic {
public:
    CUILogic_Teacher();
    ~CUILogic_Teacher() override;

    // The teacher's command objects, kinds 1 to 7.
    KESTRIN::ICmdObj* CreateCmdObj(int id, int a, intptr_t b) override;

    int GetRole() const override { return 1; }

    void OnUserReEnter(int uid) override;
    void OnUserLeave(int uid) override;
    void _UserEnter(int uid) override;
    void DealMsg(const char* opType1, cJSON* opParam1) override;
    void UpdateLiveTip() override;
    // What a user who enters must learn of the class; for the own user the
    // own devices close and the slides open for everyone.
    void SendClassState(CAgoraUser* user, bool isSelf);

    int DoShareTeacher(int on, int arg) override;
    int DoShareStudentAll(int on, int kind) override;
    int DoShareStudentSingle(int on, int uid, int kind) override;
    int DoShowStudent(int on, int uid) override;

    // a: on; b: the HWND of the shared application window.
    int OnCmdShareApp(intptr_t a, intptr_t b) override;
    int OnCmdMicrophoneAll(intptr_t a, intptr_t b) override;
    int OnCmdPenAll(intptr_t a, intptr_t b) override;
    int OnRecord(intptr_t a, intptr_t b) override;
    int OnCmdBrush(intptr_t a, intptr_t b) override;
    int OnCmdMicrophone(intptr_t a, intptr_t b) override;
    int OnCmdCamera(intptr_t a, intptr_t b) override;
    int OnCmdEnlarge(intptr_t a, intptr_t b) override;

    int QueryVideoVisible(CAgoraUser* user, int mode) override;
    void GetUserLiveStatus(CAgoraUser* user, int mode, int videoType, LiveStatusInfo* out) override;
    int GetSeeCodeAllState() override;
    int GetSeeDesktopAllState() override;
    int GetMicAllState() override;
    int GetPenAllState() override;
    int GetControlBarState(CAgoraUser* user, int mode) override;
    int GetWatchCodeState(CAgoraUser* user, int mode) override;
    int GetWatchDesktopState(CAgoraUser* user, int mode) override;
    int GetClassExcitationState(CAgoraUser* user, int mode) override;
    int GetShareBtnState(CAgoraUser* user, int mode) override;
    int GetPenState(CAgoraUser* user, int mode) override;
    int GetMicState(CAgoraUser* user, int mode) override;
    int GetEnlargeState(CAgoraUser* user, int mode) override;
    int GetCameraBtnState(CAgoraUser* user, int mode) override;
    bool CanShowMedal(CAgoraUser* user, int mode) override;
    bool CanShowOrnament(CAgoraUser* user, int mode) override;
    int CanHoverTile(CAgoraUser* user, int mode) override;
};
