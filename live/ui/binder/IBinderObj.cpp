/*
 * Pairs two objects by mutual calls and delivers an event to the partner before the sender.
 */
#include "IBinderObj.h"

namespace KESTRIN {

IBinderObj::~IBinderObj() = default;

int IBinderObj::SendBinderEvent(int type, intptr_t arg, void* data) {
    if (m_partner)
        m_partner->OnBinderEvent(type, arg, data);
    return OnBinderEvent(type, arg, data);
}

bool IBinderObj::Bind(IBinderObj* other) {
    if (!other)
        return false;
    // Ends the mutual recursion: a.Bind(b) calls b.Bind(a), which calls a.Bind(b) again, and that
    // finds the partner already set.
    if (m_partner)
        return true;
    m_partner = other;
    return other->Bind(this);
}

int IBinderObj::QueryBinder(int, void*, void*) {
    return 0;
}

int IVideoRenderWnd::OnBinderEvent(int, intptr_t, void*) {
    return 0;
}

int IVideoRenderWnd::QueryBinder(int, void*, void*) {
    return 0;
}

}  // namespace KESTRIN
