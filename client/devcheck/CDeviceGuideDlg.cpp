#include "CDeviceGuideDlg.h"

CDeviceGuideDlg::CDeviceGuideDlg() : SOUI::SHostDialog(L"LAYOUT:XML_DEVICE_GUIDE") {}

CDeviceGuideDlg::~CDeviceGuideDlg() = default;
