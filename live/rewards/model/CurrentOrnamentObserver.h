// A standing observer of the rewards model, registered by its Init: turns
// the answers about the own user into notices and signalling messages.
#pragma once

#include "ExcitationDataObsever.h"

class CurrentOrnamentObserver : public ExcitationDataObsever {
public:
    void NotifyUpdateCurrentOrnanment() override;
};
