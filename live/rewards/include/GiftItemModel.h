// A gift of the catalogue.
#pragma once

#include "ItemModelBase.h"

class GiftItemModel : public ItemModelBase {};
