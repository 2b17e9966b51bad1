// An animated GIF skin.
#pragma once

#include "SSkinObjBase.h"

namespace SOUI {

class SSkinGif : public SSkinObjBase {
    SOUI_CLASS_NAME(SSkinGif, SSkinObjBase, L"gif")
};

}  // namespace SOUI
