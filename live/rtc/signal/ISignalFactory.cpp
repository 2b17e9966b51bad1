#include "ISignalFactory.h"

#include <cstdio>

#include "Loglane.h"
#include "StringHelper.h"

int ISignalFactory::Create(uint32_t uid, SignalInfo info, std::shared_ptr<ISignalMsg>& out) {
    std::wstring appId = info.appId;
    std::string account = std::to_string(uid);  // unsigned decimal, never negative
    std::string token = info.token;
    std::string roomId = info.roomId;
    if (appId.empty()) {
        return 1;
    }
    std::string appIdUtf8 = UnicodeToUtf8(appId);
    m_product = _Make(appIdUtf8);
    out = m_product;
    if (!m_product) {
        char line[256];
        snprintf(line, sizeof(line), "Create %s (AppId=%s) Failed", m_name.c_str(), appIdUtf8.c_str());
        Loglane::ErrorLog("%s", line);
        return 2;
    }
    m_product->SetUser(account, token);
    m_product->SetChannel(roomId);
    return 0;
}
