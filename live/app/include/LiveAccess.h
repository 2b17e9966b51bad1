// The live client's parts as the rest of the client reaches them: through
// the control centre's getters, and null outside its Create and Destroy (a
// window or thread that outlives the session finds nothing to call).
#pragma once

#include "SControlCenter.h"

inline CLoginLogic* LiveSession() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetLoginLogic() : nullptr;
}

inline CDataCenter* LiveData() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetDataCenter() : nullptr;
}

inline CUILogic* LiveRoleLogic() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetUILogic() : nullptr;
}

inline CWebRequest* LiveWebRequest() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetWebRequest() : nullptr;
}

inline CDeviceLogic* LiveDeviceLogic() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetDeviceLogic() : nullptr;
}

inline CRecordHelper* LiveRecordHelper() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetRecordHelper() : nullptr;
}

inline NSNET::IDownloader* LiveDownloader() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetDownloader() : nullptr;
}
