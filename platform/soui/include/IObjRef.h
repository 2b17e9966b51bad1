// Reference counting of the UI library: objects that several owners share
// (providers, factories, adapters, handlers) live until the last Release.
#pragma once

namespace SOUI {

struct IObjRef {
    virtual long AddRef() = 0;
    virtual long Release() = 0;
    virtual void OnFinalRelease() = 0;
    virtual ~IObjRef() = default;
};

}  // namespace SOUI
