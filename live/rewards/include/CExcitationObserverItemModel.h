// One entry of the rewards model's observer registry. It holds the observer
// strongly, so a registered observer lives until it is unregistered or the
// registry is cleared.
#pragma once

#include <memory>
#include <utility>

#include "ExcitationDataObsever.h"

class CExcitationObserverItemModel {
public:
    explicit CExcitationObserverItemModel(std::shared_ptr<ExcitationDataObsever> observer)
        : m_observer(std::move(observer)) {}
    virtual ~CExcitationObserverItemModel() = default;

    std::shared_ptr<ExcitationDataObsever> GetObserver() const { return m_observer; }

private:
    std::shared_ptr<ExcitationDataObsever> m_observer;
};
