// An animated PNG skin.
#pragma once

#include "SSkinObjBase.h"

namespace SOUI {

class SSkinAPNG : public SSkinObjBase {
    SOUI_CLASS_NAME(SSkinAPNG, SSkinObjBase, L"apng")
};

}  // namespace SOUI
