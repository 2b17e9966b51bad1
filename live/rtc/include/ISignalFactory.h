// Makes the channel of one signal type for one configured entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ISignalMsg.h"
#include "RtcRoomInfo.h"

class ISignalFactory {
public:
    explicit ISignalFactory(std::string name) : m_name(std::move(name)) {}
    virtual ~ISignalFactory() = default;

    virtual int GetType() = 0;
    // 0 made (out set), 1 the entry has no app id (out untouched), 2 the
    // channel could not be made. The channel's account is the uid in
    // unsigned decimal, its token and channel id the entry's.
    virtual int Create(uint32_t uid, SignalInfo info, std::shared_ptr<ISignalMsg>& out);
    virtual std::string GetName() { return m_name; }

protected:
    // The channel of this factory from (app id, empty text).
    virtual std::shared_ptr<ISignalMsg> _Make(const std::string& appId) = 0;

    std::string m_name;
    std::shared_ptr<ISignalMsg> m_product;
};
