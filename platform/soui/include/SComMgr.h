// The component loader: hands out the render factory and the image decoder
// named at construction ("imgdecoder-png"). On this platform both are the
// headless ones; no library is loaded.
#pragma once

#include "IRenderFactory.h"
#include "SStringW.h"

namespace SOUI {

class SComMgr {
public:
    explicit SComMgr(const wchar_t* pszImgDecoder = L"imgdecoder-png");
    // Each gives the caller one reference; FALSE without an out pointer.
    BOOL CreateRender_Skia(IObjRef** ppObj);
    BOOL CreateImgDecoder(IObjRef** ppObj);
    // The translator manager ("translator.dll").
    BOOL CreateTranslator(IObjRef** ppObj);
    const SStringW& GetImgDecoderName() const { return m_strImgDecoder; }

private:
    SStringW m_strImgDecoder;
};

}  // namespace SOUI
