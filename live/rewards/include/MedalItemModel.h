// A medal of the catalogue, or a user's current medal.
#pragma once

#include "ItemModelBase.h"

class MedalItemModel : public ItemModelBase {};
