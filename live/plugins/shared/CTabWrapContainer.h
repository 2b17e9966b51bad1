// A tab container: id-keyed items of which at most one is current, an
// observer of its partner container and a subject that tells its partners
// what it selected.
#pragma once

#include "CObCtrlServable.h"
#include "IObCtrlContainer.h"
#include "IObCtrlServer.h"

namespace KESTRIN {

template <class T>
class CTabWrapContainer : public virtual IObCtrlServer,
                          public virtual CObCtrlServable,
                          public virtual IObCtrlContainer<T> {
public:
    CTabWrapContainer() = default;
    ~CTabWrapContainer() override = default;

    // Shows the item and tells the partners. ShowItem's result.
    virtual int SelectItem(int id) {
        int result = ShowItem(id);
        NotifySelect(id);
        return result;
    }
    // Hides the current item and shows the one of this id; 0 (and no item
    // current) for an unknown id.
    virtual int ShowItem(int id) {
        if (m_pCurrent != nullptr && m_pCurrent->GetId() == id) {
            if (m_pCurrent->IsShown() == 0) {
                m_pCurrent->SetShown(1);
            }
            return 1;
        }
        if (m_pCurrent != nullptr) {
            if (m_pCurrent->IsShown() != 0) {
                m_pCurrent->SetShown(0);
            }
            m_pCurrent = nullptr;
        }
        m_pCurrent = this->FindItem(id);
        if (m_pCurrent == nullptr) {
            return 0;
        }
        m_pCurrent->SetShown(1);
        return 1;
    }
    virtual void NotifySelect(int id) { this->NotifyAll(id); }

    // A partner's selection: shown here, not passed on.
    void OnCtrlSelected(int id) override { ShowItem(id); }

    T* GetCurrentItem() const { return m_pCurrent; }

protected:
    T* m_pCurrent = nullptr;
};

}  // namespace KESTRIN
