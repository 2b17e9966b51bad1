// The services the roles reach through the composition root; each is null
// outside a lesson's life.
#pragma once

#include "CAgoraUser.h"
#include "CDataCenter.h"
#include "CDeviceLogic.h"
#include "CLoginLogic.h"
#include "SControlCenter.h"

namespace rolesvc {

inline CDataCenter* Data() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetDataCenter() : nullptr;
}

inline CLoginLogic* Session() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetLoginLogic() : nullptr;
}

inline CDeviceLogic* Devices() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetDeviceLogic() : nullptr;
}

inline int OwnUid() {
    CDataCenter* data = Data();
    return data != nullptr ? data->GetUid() : 0;
}

inline int TeacherUid() {
    CDataCenter* data = Data();
    return data != nullptr ? data->GetTeacherUid() : 0;
}

inline CAgoraUser* FindUser(int uid) {
    CDataCenter* data = Data();
    return data != nullptr ? data->FindUser(uid) : nullptr;
}

}  // namespace rolesvc
