// The installed plug-in list "vplugins.dat": an encrypted local data file
// holding {"info":[{"uid","name","ver","installPath"}]}, written by the main
// client's installer and read by the live client at start.
#pragma once

#include <deque>
#include <string>

#include "CLocalData.h"
#include "CPluginLocalItem.h"

class CPluginLocalInfo : public CLocalData {
public:
    CPluginLocalInfo();
    ~CPluginLocalInfo() override;

    // Copies the first record of that uid into `out`; false (out unchanged)
    // when there is none.
    bool GetPluginItem(int uid, CPluginLocalItem& out) const;
    // Removes every record of the item's uid and puts the item first.
    void SetPluginItem(const CPluginLocalItem& item);
    const std::deque<CPluginLocalItem>& GetItems() const { return m_items; }

protected:
    // Appends the records of the text; true when at least one was read.
    bool _ParseUserData(const char* text) override;
    bool _PackUserData(char** text) override;

private:
    std::deque<CPluginLocalItem> m_items;
};
