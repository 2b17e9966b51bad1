// The signalling events' way into the live window. The session and the
// signal manager keep only weak pointers to this adapter; the live window
// holds the one strong pointer, so once it lets go no event reaches it.
#pragma once

#include "ISignalMsgEventHandler.h"

class CLiveDlgSignalMsgEventWrapper : public ISignalMsgEventHandler {
public:
    explicit CLiveDlgSignalMsgEventWrapper(ISignalMsgEventHandler* target) : m_target(target) {}

    void OnSignalReady() override;
    void OnSignalFailed(int code, std::map<int, SignalFailInfo> errors) override;
    void OnSignalReconnecting() override;
    void OnReceiveMsg(std::string text, uint32_t senderUid) override;
    void OnSignalCreateFailed(int code) override;

private:
    ISignalMsgEventHandler* const m_target;
};
