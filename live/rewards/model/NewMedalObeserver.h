// A standing observer of the rewards model, registered by its Init: turns
// the answers about the own user into notices and signalling messages.
#pragma once

#include "ExcitationDataObsever.h"

class NewMedalObeserver : public ExcitationDataObsever {
public:
    void NotifyGetNewMedal(int medalId) override;
};
