// Resource ids of the extra-channel helper.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_MULTIRTC_DIALOG 102
#define IDC_STATIC_NOTE 1000
