// The skin pool's scale rule: skins are made for a few scales only, and a
// window's scale is snapped to one of them.
#pragma once

namespace SOUI {

class SSkinPool {
public:
    // The supported scale (100, 125, 150, 200, 250 or 300 percent) nearest
    // to nScale; of two equally near, the smaller (the layout then keeps the
    // room it was fitted for). Anything below 100 gives 100, anything above
    // 300 gives 300.
    static int NormalizeScale(int nScale);
};

}  // namespace SOUI
