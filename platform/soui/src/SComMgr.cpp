#include "SComMgr.h"

#include "STranslator.h"

namespace SOUI {

SComMgr::SComMgr(const wchar_t* pszImgDecoder) : m_strImgDecoder(pszImgDecoder) {}

BOOL SComMgr::CreateRender_Skia(IObjRef** ppObj) {
    if (!ppObj) {
        return FALSE;
    }
    *ppObj = new SHeadlessRenderFactory();
    return TRUE;
}

BOOL SComMgr::CreateImgDecoder(IObjRef** ppObj) {
    if (!ppObj) {
        return FALSE;
    }
    *ppObj = new SHeadlessImgDecoderFactory();
    return TRUE;
}

BOOL SComMgr::CreateTranslator(IObjRef** ppObj) {
    if (!ppObj) {
        return FALSE;
    }
    *ppObj = new STranslatorMgr();
    return TRUE;
}

}  // namespace SOUI
