#include "SRicheditMenuDef.h"

namespace SOUI {

SRicheditMenuDef* SRicheditMenuDef::getSingletonPtr() {
    // Never destroyed: a rich edit may ask for its menu during exit.
    static SRicheditMenuDef* menuDef = new SRicheditMenuDef();
    return menuDef;
}

void SRicheditMenuDef::SetMenuXml(pugi::xml_node xmlMenu) {
    m_xmlMenu.reset();
    if (xmlMenu) {
        m_xmlMenu.append_copy(xmlMenu);
    }
}

pugi::xml_node SRicheditMenuDef::GetMenuXml() const {
    return m_xmlMenu.first_child();
}

}  // namespace SOUI
