// The context menu of the rich-edit controls, one for the process: the
// program hands over its menu definition (the "editmenu" element of its
// menu resource) at start-up, and the rich edits read it when they show
// their menu.
#pragma once

#include <pugixml.hpp>

namespace SOUI {

class SRicheditMenuDef {
public:
    static SRicheditMenuDef* getSingletonPtr();
    static SRicheditMenuDef& getSingleton() { return *getSingletonPtr(); }

    // Keeps a copy of the element, so the caller's document may go. An
    // empty node clears the definition.
    void SetMenuXml(pugi::xml_node xmlMenu);
    // The kept element; an empty node while none was set.
    pugi::xml_node GetMenuXml() const;

private:
    SRicheditMenuDef() = default;
    SRicheditMenuDef(const SRicheditMenuDef&) = delete;
    SRicheditMenuDef& operator=(const SRicheditMenuDef&) = delete;

    pugi::xml_document m_xmlMenu;
};

}  // namespace SOUI
