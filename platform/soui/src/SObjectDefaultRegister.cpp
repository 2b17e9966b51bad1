/*
 * Enters the library's stock window classes and its image-list skin in a factory manager, so that
 * objects can be created from their class information. It only adds to the manager it is given,
 * which must not be null, and the two methods don't depend on each other.
 */
#include "SObjectDefaultRegister.h"

#include "SAnimateImgWnd.h"
#include "SButton.h"
#include "SCheckBox.h"
#include "SComboBox.h"
#include "SEdit.h"
#include "SIconWnd.h"
#include "SImageButton.h"
#include "SImageWnd.h"
#include "SLink.h"
#include "SListView.h"
#include "SObjectFactoryMgr.h"
#include "SProgress.h"
#include "SRadioBox.h"
#include "SRealWnd.h"
#include "SRichEdit.h"
#include "SSkinImgList.h"
#include "SStatic.h"
#include "STabCtrl.h"
#include "STileView.h"

namespace SOUI {

void SObjectDefaultRegister::RegisterWindows(SObjectFactoryMgr* objFactory) const {
    objFactory->TplRegisterFactory<SWindow>();
    objFactory->TplRegisterFactory<SStatic>();
    objFactory->TplRegisterFactory<SLink>();
    objFactory->TplRegisterFactory<SButton>();
    objFactory->TplRegisterFactory<SImageButton>();
    objFactory->TplRegisterFactory<SImageWnd>();
    objFactory->TplRegisterFactory<SIconWnd>();
    objFactory->TplRegisterFactory<SCheckBox>();
    objFactory->TplRegisterFactory<SRadioBox>();
    objFactory->TplRegisterFactory<SRichEdit>();
    objFactory->TplRegisterFactory<SEdit>();
    objFactory->TplRegisterFactory<STabCtrl>();
    // The page needs its own entry beside the tab control: the manager looks for an exact key and
    // does not fall back to a related class.
    objFactory->TplRegisterFactory<STabPage>();
    objFactory->TplRegisterFactory<SProgress>();
    objFactory->TplRegisterFactory<SListView>();
    objFactory->TplRegisterFactory<STileView>();
    objFactory->TplRegisterFactory<SRealWnd>();
    objFactory->TplRegisterFactory<SComboBox>();
    objFactory->TplRegisterFactory<SAnimateImgWnd>();
}

// Kept apart from the windows, so a caller that wants both must make both calls.
void SObjectDefaultRegister::RegisterSkins(SObjectFactoryMgr* objFactory) const {
    objFactory->TplRegisterFactory<SSkinImgList>();
}

}  // namespace SOUI
