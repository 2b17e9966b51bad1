// The adapter interface of list and tile views: it says how many rows there
// are and fills a row's windows (made from the view's row template).
#pragma once

#include <pugixml.hpp>

#include "IObjRef.h"

namespace SOUI {

class SWindow;

struct ILvDataSetObserver {
    virtual ~ILvDataSetObserver() = default;
    virtual void onChanged() = 0;
    virtual void onInvalidated() = 0;
    virtual void OnItemChanged(int iItem) = 0;
};

struct ILvAdapter : public IObjRef {
    virtual void registerDataSetObserver(ILvDataSetObserver* observer) = 0;
    virtual void unregisterDataSetObserver(ILvDataSetObserver* observer) = 0;
    virtual int getCount() = 0;
    // Fills the row window pItem of row position; xmlTemplate is the view's
    // row template (a row without children builds them from it).
    virtual void getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) = 0;
    virtual int getItemViewType(int /*position*/) { return 0; }
};

}  // namespace SOUI
