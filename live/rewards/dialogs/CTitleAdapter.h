// The tiles of the teacher's reward dialog: one per catalogue animation whose
// thumbnail is here, with the student's count for it.
#pragma once

#include <vector>

#include "IBitmap.h"
#include "SAdapterBase.h"
#include "SAutoRefPtr.h"

class CTitleAdapter : public SOUI::SAdapterBase {
public:
    explicit CTitleAdapter(int studentUid) : m_nStudentUid(studentUid) {}
    ~CTitleAdapter() override;

    int getCount() override;
    void getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) override;

private:
    int m_nStudentUid;
    // One reference for each bitmap handed out, dropped with the adapter.
    std::vector<SOUI::IBitmap*> m_bitmaps;
};
