// A skin of one picture split into states.
#pragma once

#include "SSkinObjBase.h"

namespace SOUI {

class SSkinImgList : public SSkinObjBase {
    SOUI_CLASS_NAME(SSkinImgList, SSkinObjBase, L"imglist")
};

}  // namespace SOUI
