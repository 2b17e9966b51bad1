// The button side of a bound pair of tab containers: binding registers each
// container as an observer of the other, so a selection in one shows the
// item of the same id in the other.
#pragma once

#include "CTabWrapContainer.h"
#include "IPageContainer.h"

namespace KESTRIN {

template <class TBtn, class TPage>
class IBtnContainer : public CTabWrapContainer<TBtn> {
public:
    virtual int BindPageContainer(IPageContainer<TPage>* pages) {
        if (pages == nullptr) {
            return 0;
        }
        pages->AddObserver(this);
        this->AddObserver(pages);
        return 1;
    }
    virtual int UnbindPageContainer(IPageContainer<TPage>* pages) {
        if (pages == nullptr) {
            return 0;
        }
        pages->RemoveObserver(this);
        this->RemoveObserver(pages);
        return 1;
    }
};

}  // namespace KESTRIN
