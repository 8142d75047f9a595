/*
 * Wraps the system progress bar, which itself holds the range and position; the range starts as 0
 * to 100, and the methods need the window to exist.
 */
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace ui {

void TProgressBar::CreateHandle(HWND parentWindow, int id) {
    CreateSystem(0, PROGRESS_CLASSA, "", WS_CHILD | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0),
                 Scale(left_), Scale(top_), Scale(width_), Scale(height_), parentWindow,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    SendMessageW(Handle(), PBM_SETRANGE32, 0, 100);
}

int TProgressBar::Min() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETRANGE, TRUE, 0)); }
int TProgressBar::Max() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETRANGE, FALSE, 0)); }
int TProgressBar::Position() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0)); }
// The message sets both limits at once, so the one that stays is read back and sent again; SetMax
// does the same.
void TProgressBar::SetMin(int value) { SendMessageW(Handle(), PBM_SETRANGE32, value, Max()); }
void TProgressBar::SetMax(int value) { SendMessageW(Handle(), PBM_SETRANGE32, Min(), value); }
void TProgressBar::SetPosition(int value) { SendMessageW(Handle(), PBM_SETPOS, value, 0); }

}  // namespace ui
