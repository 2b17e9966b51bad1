/*
 * Fills one tile for each ready animation of the catalogue with its thumbnail and the student's
 * reward count. getView creates a new bitmap on each call, hands it to the icon and keeps its own
 * reference in m_bitmaps until the adapter is destroyed.
 */
#include "CTitleAdapter.h"

#include "CExcitationAnimationList.h"
#include "SApplication.h"
#include "SImageWnd.h"

using namespace SOUI;

CTitleAdapter::~CTitleAdapter() {
    for (IBitmap* bitmap : m_bitmaps) {
        bitmap->Release();
    }
}

int CTitleAdapter::getCount() {
    return CExcitationAnimationList::GetInstance()->GetReadyCount();
}

void CTitleAdapter::getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) {
    if (pItem->GetChildrenCount() == 0) {
        pItem->CreateChildren(xmlTemplate);
    }
    SImageWnd* icon = pItem->FindChildByName2<SImageWnd>(L"img_file_icon");
    IBitmap* bitmap = nullptr;
    SApplication* app = SApplication::getSingletonPtr();
    IRenderFactory* factory = app != nullptr ? app->GetRenderFactory() : nullptr;
    if (factory != nullptr && factory->CreateBitmap(&bitmap) && bitmap != nullptr) {
        CExcitationAnimationList* list = CExcitationAnimationList::GetInstance();
        UsIncentiveItem item;
        list->GetStudentAnimation(position, m_nStudentUid, item);
        std::wstring path = list->GetFolder() + item.imageName;
        // The empty name is tested first because the path would then be the folder alone.
        if (item.imageName.empty() || FAILED(bitmap->LoadFromFile(path.c_str()))) {
            // A damaged or missing thumbnail: the tile shows no picture.
            bitmap->Release();
            bitmap = nullptr;
        }
        SWindow* count = pItem->FindChildByName(L"ExcitationCount");
        SWindow* plane = pItem->FindChildByName(L"TablePlane");
        // A count of 0 hides both the number and its backing plane; 3 shows them with the text
        // "3".
        bool shown = item.rewardCount >= 1;
        if (count) {
            if (shown) {
                SStringW text;
                text.Format(L"%d", item.rewardCount);
                count->SetWindowText(text.c_str());
            }
            count->SetVisible(shown ? TRUE : FALSE, TRUE);
        }
        if (plane) {
            plane->SetVisible(shown ? TRUE : FALSE, TRUE);
        }
    }
    // Runs with a null bitmap too, so a reused tile does not keep the picture of its former
    // position.
    if (icon) {
        icon->SetImage(bitmap, kHigh_FilterLevel);
    }
    if (bitmap) {
        m_bitmaps.push_back(bitmap);
    }
}
