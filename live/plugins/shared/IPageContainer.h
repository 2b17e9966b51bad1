// The page side of a bound pair of tab containers.
#pragma once

#include "CTabWrapContainer.h"

namespace KESTRIN {

template <class TPage>
class IPageContainer : public CTabWrapContainer<TPage> {};

}  // namespace KESTRIN
