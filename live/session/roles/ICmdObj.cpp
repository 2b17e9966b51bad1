#include "ICmdObj.h"

namespace KESTRIN {

ICmdObj::ICmdObj(int id, int /*a*/, intptr_t /*b*/) : m_id(id) {}

ICmdObj::~ICmdObj() = default;

int ICmdObj::ExecuteWithParams(int a, intptr_t b) {
    SetParams(a, b);
    return Execute() != 0 ? 1 : 0;
}

int ICmdObj::ReleaseForNew(ICmdObj* newCmd) {
    if (Release(newCmd) != 0) {
        return 0;
    }
    return m_keep != 0 ? 1 : 2;
}

int ICmdObj::IsSameKind(ICmdObj* newCmd) {
    return newCmd != nullptr && newCmd->GetId() == m_id ? 1 : 0;
}

int ICmdObj::CanCoexist(ICmdObj* /*newCmd*/) {
    return 0;
}

void ICmdObj::SetParams(int a, intptr_t /*b*/) {
    m_on = a;
}

}  // namespace KESTRIN
