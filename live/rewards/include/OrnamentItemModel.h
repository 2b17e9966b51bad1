// An ornament of the catalogue (or a user's current ornament), with whether
// the own user owns it and wears it.
#pragma once

#include "ItemModelBase.h"

class OrnamentItemModel : public ItemModelBase {
public:
    void SetIsGot(bool got) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_isGot = got;
    }
    bool IsGot() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_isGot;
    }
    void SetIsUsing(bool isUsing) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_isUsing = isUsing;
    }
    bool IsUsing() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_isUsing;
    }

private:
    bool m_isUsing = false;
    bool m_isGot = false;
};
