// Control ids of the main window: 1000 + the control's place in its stored form.
#pragma once

enum MainWindowId {
    kTitlePanel = 1000,
    kBevel1,
    kPanel1,
    kBtnHelp,
    kBtnExtract,
    kBtnClose,
    kLabel1,
    kInfoLabel,
    kPanel2,
    kShape1,
    kImage,
    kImage1,
    kHtml,
    kRtf,
};
