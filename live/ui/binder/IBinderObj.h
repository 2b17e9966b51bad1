// The binder pairs an object of the live window (the render side, under which
// the media engines draw) with its twin in the class control window laid over
// it (the control side), so that one event reaches both: the partner first,
// then the object itself. Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>

namespace KESTRIN {

class IBinderObj {
public:
    IBinderObj() = default;
    virtual ~IBinderObj();
    IBinderObj(const IBinderObj&) = delete;
    IBinderObj& operator=(const IBinderObj&) = delete;

    // Handles one event; the receiving class numbers the types and gives
    // arg and data their meaning. arg may carry a pointer (a user list).
    virtual int OnBinderEvent(int type, intptr_t arg, void* data) = 0;
    // The partner's handler first (its answer dropped), then the own one,
    // whose answer is returned.
    virtual int SendBinderEvent(int type, intptr_t arg, void* data);
    // Pairs this object with other. A second Bind keeps the first partner;
    // when other is bound elsewhere already, the pairing is one-sided.
    virtual bool Bind(IBinderObj* other);
    // A question to this object alone; the base knows none and writes nothing.
    virtual int QueryBinder(int type, void* in, void* out);

    bool IsRenderSide() const { return m_renderSide != 0; }
    IBinderObj* GetBinderPartner() const { return m_partner; }

protected:
    // The tiles and grids read their side from their layout ("render").
    void SetRenderSide(int renderSide) { m_renderSide = renderSide; }

private:
    IBinderObj* m_partner = nullptr;
    int m_renderSide = 0;
};

// The class control window's side.
class IControlWnd : public virtual IBinderObj {
public:
    IControlWnd() { SetRenderSide(0); }
};

// The live window's side.
class IRenderWnd : public virtual IBinderObj {
public:
    IRenderWnd() { SetRenderSide(1); }
};

// A tile's control bar, over the render window of the render-side tile.
class IVideoControlWnd : public virtual IControlWnd {
public:
    virtual void ShowControlBar() = 0;
    virtual void HideControlBar() = 0;
};

// A tile's native render window: it handles no event and knows no question.
class IVideoRenderWnd : public virtual IRenderWnd {
public:
    int OnBinderEvent(int type, intptr_t arg, void* data) override;
    int QueryBinder(int type, void* in, void* out) override;
};

}  // namespace KESTRIN
