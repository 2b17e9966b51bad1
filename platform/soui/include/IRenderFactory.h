// The render and image-decoder factories of the UI library. Nothing is drawn
// on this platform: they only exist so that the application is set up the
// usual way.
#pragma once

#include <windows.h>

#include "IBitmap.h"
#include "IObjRef.h"
#include "SAutoRefPtr.h"
#include "TObjRefImpl.h"

namespace SOUI {

struct IImgDecoderFactory : public IObjRef {
    virtual const wchar_t* GetDescription() const = 0;
};

struct IRenderFactory : public IObjRef {
    virtual void SetImgDecoderFactory(IImgDecoderFactory* pImgDecoderFac) = 0;
    virtual IImgDecoderFactory* GetImgDecoderFactory() = 0;
    // A new empty bitmap holding one reference for the caller.
    virtual BOOL CreateBitmap(IBitmap** ppBitmap) {
        if (!ppBitmap) {
            return FALSE;
        }
        *ppBitmap = new SBitmap();
        return TRUE;
    }
};

class SHeadlessImgDecoderFactory : public TObjRefImpl<IImgDecoderFactory> {
public:
    const wchar_t* GetDescription() const override { return L"headless"; }
};

class SHeadlessRenderFactory : public TObjRefImpl<IRenderFactory> {
public:
    void SetImgDecoderFactory(IImgDecoderFactory* pImgDecoderFac) override { m_decoder = pImgDecoderFac; }
    IImgDecoderFactory* GetImgDecoderFactory() override { return m_decoder; }

private:
    SAutoRefPtr<IImgDecoderFactory> m_decoder;
};

}  // namespace SOUI
