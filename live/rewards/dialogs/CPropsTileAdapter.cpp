/*
 * Fills the tiles of a props list from the rewards model: gifts when m_nMode is 0, ornaments
 * otherwise. getView sets the texts and labels at once, then shows the picture from the cache or
 * starts its download. The download's updater carries the position back to OnImageReady, which
 * clears the pending mark and posts UM_PROPS_IMAGE_READY to the window given to SetHwnd. m_lock
 * guards the pending positions and the window handle, which completions may use from another
 * thread.
 */
#include "CPropsTileAdapter.h"

#include <filesystem>
#include <system_error>

#include "CExcitationDataManager.h"
#include "CPropImageUpdater.h"
#include "CResourcesCacheManager.h"
#include "PropsTableUpdateHelper.h"
#include "SApplication.h"
#include "SAutoLock.h"
#include "SImageWnd.h"

using namespace SOUI;

CPropsTileAdapter::CPropsTileAdapter(int mode, CExcitationDataManager* model)
    : m_nMode(mode), m_pModel(model) {}

CPropsTileAdapter::~CPropsTileAdapter() {
    // Completions still running on a download worker finish before the
    // adapter goes; later ones find no adapter.
    for (auto& entry : m_callbacks) {
        entry.second->Detach();
    }
    // Each entry holds one bitmap reference, and getView erases entries whose bitmap could not be
    // created, so no null is released here.
    for (auto& entry : m_bitmaps) {
        entry.second->Release();
    }
}

void CPropsTileAdapter::SetHwnd(HWND hWnd) {
    SAutoLock guard(m_lock);
    m_hWnd = hWnd;
}

int CPropsTileAdapter::getCount() {
    if (m_pModel == nullptr) {
        return 0;
    }
    return static_cast<int>(m_nMode == 0 ? m_pModel->GetGiftCount() : m_pModel->GetOrnamentCount());
}

bool CPropsTileAdapter::IsPending(int position) {
    SAutoLock guard(m_lock);
    return m_pending.count(position) != 0;
}

void CPropsTileAdapter::getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) {
    // The tile window may be a reused one, so the template is expanded only while it has no
    // children; a second expansion would double the controls.
    if (pItem->GetChildrenCount() == 0) {
        pItem->CreateChildren(xmlTemplate);
    }
    if (m_pModel == nullptr) {
        return;
    }
    UsPropInfo info;
    bool got = false, isUsing = false;
    if (m_nMode == 0) {
        std::shared_ptr<GiftItemModel> gift = m_pModel->GetGiftItemAt(position);
        if (!gift) {
            return;
        }
        info = gift->GetInfo();
    } else {
        std::shared_ptr<OrnamentItemModel> ornament = m_pModel->GetOrnamentItemAt(position);
        if (!ornament) {
            return;
        }
        info = ornament->GetInfo();
        got = ornament->IsGot();
        isUsing = ornament->IsUsing();
    }
    auto show = [pItem](const wchar_t* name, bool visible) {
        if (SWindow* w = pItem->FindChildByName(name)) {
            w->SetVisible(visible ? TRUE : FALSE, TRUE);
        }
    };
    if (m_nMode == 0) {
        show(L"item_price", true);
        show(L"text_ornament_is_got", false);
        show(L"text_ornament_is_using", false);
    } else {
        // One of the three labels shows for an ornament, with use taking precedence: got and using
        // shows only the using label, got alone the got label, neither the price.
        show(L"item_price", !isUsing && !got);
        show(L"text_ornament_is_got", got && !isUsing);
        show(L"text_ornament_is_using", isUsing);
    }
    SStringW text;
    if (SWindow* name = pItem->FindChildByName(L"text_items_name")) {
        text.Format(L"%ls", info.name.c_str());
        name->SetWindowText(text.c_str());
    }
    if (SWindow* price = pItem->FindChildByName(L"text_blocks_price")) {
        // The format keeps no decimals, so 12.0 becomes "x12".
        text.Format(L"x%.f", info.price);
        price->SetWindowText(text.c_str());
    }

    std::wstring path;
    bool cached = false;
    if (!info.picUrl.empty()) {
        CResourcesCacheManager& cache = CResourcesCacheManager::GetInstance();
        int kind = m_nMode == 0 ? CResourcesCacheManager::KIND_GIFT : CResourcesCacheManager::KIND_ORNAMENT;
        cached = cache.IsCached(kind, info.id, info.picUrl, path);
        if (!cached) {
            bool start = false;
            {
                SAutoLock guard(m_lock);
                // insert reports true only when the position was not pending. If tile 3 is drawn
                // twice during its download, the second call gets false and starts nothing.
                start = m_pending.insert(position).second;
            }
            if (start) {
                auto updater = std::make_shared<CPropImageUpdater>(this, position, info.picUrl);
                // The map keeps one updater for each position, and the destructor can detach only
                // what the map holds. The earlier updater is therefore detached before it is
                // replaced.
                auto old = m_callbacks.find(position);
                if (old != m_callbacks.end()) {
                    old->second->Detach();
                }
                m_callbacks[position] = updater;
                if (!cache.Download(kind, info.id, info.picUrl, CResourcesCacheManager::PRIORITY_NORMAL,
                                    updater)) {
                    // No download was started, so the mark is taken back; left in place, it would
                    // keep later getView calls from trying this position again.
                    SAutoLock guard(m_lock);
                    m_pending.erase(position);
                }
                if (!info.gifUrl.empty()) {
                    cache.Download(kind, info.id, info.gifUrl, CResourcesCacheManager::PRIORITY_NORMAL,
                                   updater);
                }
            }
        }
    }
    std::error_code error;
    // The error_code overload reports a file system failure as false instead of throwing out of
    // the drawing call.
    if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
        // The reference points into the map, so a bitmap made below is stored there directly and
        // reused when the position is drawn again. Indexing also inserts a null entry for a new
        // position.
        IBitmap*& bitmap = m_bitmaps[position];
        if (bitmap == nullptr) {
            SApplication* app = SApplication::getSingletonPtr();
            IRenderFactory* factory = app != nullptr ? app->GetRenderFactory() : nullptr;
            if (factory == nullptr || !factory->CreateBitmap(&bitmap)) {
                bitmap = nullptr;
            }
        }
        if (bitmap != nullptr && SUCCEEDED(bitmap->LoadFromFile(path.c_str()))) {
            if (SImageWnd* icon = pItem->FindChildByName2<SImageWnd>(L"img_file_icon")) {
                icon->SetImage(bitmap, kHigh_FilterLevel);
            }
        }
        // Removes the null entry that indexing inserted when no bitmap could be created.
        if (bitmap == nullptr) {
            m_bitmaps.erase(position);
        }
    }
}

void CPropsTileAdapter::OnImageReady(int position, bool success) {
    HWND hWnd = nullptr;
    {
        SAutoLock guard(m_lock);
        // Cleared on failure as well, otherwise the position would stay pending and could not be
        // requested again.
        m_pending.erase(position);
        // The handle is copied under the lock and used after it is released; posting leaves the
        // refresh to the window's own thread.
        hWnd = m_hWnd;
    }
    // A failed picture is asked for again at the next data change, not at
    // once: a refresh now would ask the failing address over and over.
    if (success && hWnd != nullptr) {
        ::PostMessageW(hWnd, UM_PROPS_IMAGE_READY, 0, 0);
    }
}
