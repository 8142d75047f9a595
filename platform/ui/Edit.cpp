/*
 * Creates the system edit control for a TEdit, scaled to the form's dpi, and applies its password,
 * read-only and length settings.
 */
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace ui {

void TEdit::CreateHandle(HWND parentWindow, int id) {
    DWORD style = WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | ES_AUTOHSCROLL | (visible_ ? WS_VISIBLE : 0);
    if (description_->passwordChar) style |= ES_PASSWORD;
    if (description_->options & optReadOnly) style |= ES_READONLY;
    CreateSystem(WS_EX_CLIENTEDGE, "EDIT", description_->caption ? description_->caption : "", style,
                 Scale(left_), Scale(top_), Scale(width_), Scale(height_), parentWindow,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    // Replaces the system's standard mask character; the cast keeps codes above 127 from turning
    // negative.
    if (description_->passwordChar)
        SendMessageW(Handle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(description_->passwordChar), 0);
    // Without a positive length the system's own limit stays.
    if (description_->maxLength > 0) SendMessageW(Handle(), EM_LIMITTEXT, description_->maxLength, 0);
}

}  // namespace ui
