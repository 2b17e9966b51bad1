/*
 * Passes signalling callbacks on to the handler given at construction and drops them if it is
 * null. Texts and the error map arrive by value and are moved onward. The target is a plain
 * pointer, so it must stay alive while events can arrive.
 */
#include "CLiveDlgSignalMsgEventWrapper.h"

#include <utility>

void CLiveDlgSignalMsgEventWrapper::OnSignalReady() {
    if (m_target != nullptr)
        m_target->OnSignalReady();
}

void CLiveDlgSignalMsgEventWrapper::OnSignalFailed(int code, std::map<int, SignalFailInfo> errors) {
    if (m_target != nullptr)
        m_target->OnSignalFailed(code, std::move(errors));
}

void CLiveDlgSignalMsgEventWrapper::OnSignalReconnecting() {
    if (m_target != nullptr)
        m_target->OnSignalReconnecting();
}

void CLiveDlgSignalMsgEventWrapper::OnReceiveMsg(std::string text, uint32_t senderUid) {
    if (m_target != nullptr)
        m_target->OnReceiveMsg(std::move(text), senderUid);
}

void CLiveDlgSignalMsgEventWrapper::OnSignalCreateFailed(int code) {
    if (m_target != nullptr)
        m_target->OnSignalCreateFailed(code);
}
