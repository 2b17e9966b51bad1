// The saved logins ("login.dat" beside the program, an encrypted local data
// file): the accounts that the login window can fill in again, the most
// recent first, at most ten.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "CLocalData.h"
#include "CLoginRecord.h"

class CLoginInfo : public CLocalData {
public:
    CLoginInfo();
    ~CLoginInfo() override;

    int GetCount() const;
    // Null for an index outside 0 .. count - 1.
    CLoginRecord* GetAt(int index) const;
    // The first record of that account (case-sensitive), or null.
    CLoginRecord* FindByAccount(const std::wstring& account) const;
    // Takes the record: drops every record of the same uid; when none was
    // dropped and the list is full, the oldest goes. The new one goes first.
    void Add(CLoginRecord* record);
    void Clear();

protected:
    bool _ParseUserData(const char* text) override;
    bool _PackUserData(char** text) override;

private:
    int m_capacity;
    std::deque<std::unique_ptr<CLoginRecord>> m_records;
};
