// The button container of the plug-in area: one checkable button per page
// id, bound to a page container. The windows that derive from it register
// their buttons with AddButton and select tabs with SelectItem.
#pragma once

#include <vector>

#include "CPluginButtonInfo.h"
#include "CPluginTabPage.h"
#include "IBtnContainer.h"

namespace KESTRIN {

class SPluginButtonWrapContainer : public IBtnContainer<CPluginButtonInfo, CPluginTabPage> {
public:
    SPluginButtonWrapContainer() = default;
    // Deletes every button record it made.
    ~SPluginButtonWrapContainer() override;

    // Registers the button under the id (null is ignored); a button there
    // before loses its id.
    void AddButton(int id, SOUI::SWindow* button, int userData);
    // The button of the id (and its user data through the pointer), or null.
    SOUI::SWindow* GetButton(int id, int* userData);

private:
    // Every record made here, also those whose id a later button took: they
    // are freed with the container.
    std::vector<CPluginButtonInfo*> m_made;
};

}  // namespace KESTRIN
