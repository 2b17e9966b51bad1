// An item of a tab container: a page or a tab button. Registered under an id
// (-1 while not registered) and shown or hidden by its container.
#pragma once

namespace KESTRIN {

class ITabWrapItem {
public:
    virtual ~ITabWrapItem() = default;
    // Shows or hides the item; non-zero when that worked.
    virtual int Show(int show) = 0;

    int GetId() const { return m_nId; }
    void SetId(int id) { m_nId = id; }
    int IsShown() const { return m_nShown; }
    // Show(show); the item counts as shown exactly when both are non-zero.
    int SetShown(int show) {
        int result = Show(show);
        m_nShown = (result != 0 && show != 0) ? 1 : 0;
        return result;
    }

private:
    int m_nId = -1;
    int m_nShown = 0;
};

}  // namespace KESTRIN
