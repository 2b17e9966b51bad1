// The callbacks that the engine calls while it opens and unpacks an
// archive, and the password question it asks of them.
#pragma once

#include "SevenZipStreams.h"

struct IProgress : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetTotal(UInt64 total) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64* completeValue) = 0;
};

// Asked through QueryInterface on an open or extract callback when an item
// is encrypted. A failure ends the run with that result.
struct ICryptoGetTextPassword : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* password) = 0;
};

// Asked through QueryInterface on the extract callback: packed bytes read
// and bytes unpacked so far.
struct ICompressProgressInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetRatioInfo(const UInt64* inSize, const UInt64* outSize) = 0;
};

struct IArchiveOpenCallback : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetTotal(const UInt64* files, const UInt64* bytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64* files, const UInt64* bytes) = 0;
};

// Per item: GetStream (a null stream means nothing is written),
// PrepareOperation, the data, then SetOperationResult with one of
// NArchive::NExtract::NOperationResult. The engine has released the item's
// stream before SetOperationResult. Any answer other than S_OK ends the run
// and Extract returns it.
struct IArchiveExtractCallback : public IProgress {
    virtual HRESULT STDMETHODCALLTYPE GetStream(UInt32 index, ISequentialOutStream** outStream,
                                                Int32 askExtractMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareOperation(Int32 askExtractMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOperationResult(Int32 opRes) = 0;
};

extern const IID IID_IProgress;
extern const IID IID_ICryptoGetTextPassword;
extern const IID IID_ICompressProgressInfo;
extern const IID IID_IArchiveOpenCallback;
extern const IID IID_IArchiveExtractCallback;
