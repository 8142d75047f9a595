// The extraction run started by the Extract button. The run itself and its progress
// handler are built separately; until then the button does nothing and the archive's
// progress only lets pending window messages through.
#include "platform/ui/Application.h"
#include "window/Main.h"

void TMainForm::btnExtractClick() {}

void TMainForm::FileArchiveShowProgress(int32_t&) { ui::Application.ProcessMessages(); }
