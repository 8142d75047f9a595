// The stored form of the package's main window, and the handlers it names.
#pragma once
#include <string>

#include "platform/ui/FormDescription.h"

// The stored form takes pointers to these methods, so renaming one here without changing the form
// stops the build.
class TMainFormEvents : public ui::TFormEvents {
public:
    virtual void FormCreate() = 0;
    virtual void FormDestroy() = 0;
    virtual void FormResize() = 0;
    virtual void FormShow() = 0;
    virtual void btnCloseClick() = 0;
    virtual void btnExtractClick() = 0;
    virtual void Label1Click() = 0;
    virtual void Label1MouseEnter() = 0;
    virtual void Label1MouseLeave() = 0;
    virtual void InfoLabelClick() = 0;
    virtual void InfoLabelMouseEnter() = 0;
    virtual void InfoLabelMouseLeave() = 0;
    // Bound to both Image and Image1, which fill the same panel.
    virtual void ImageClick() = 0;
    // Receives the text of the link clicked in RTF.
    virtual void RTFURLClick(const std::string& urlText) = 0;
};

extern const ui::FormDescription MainFormDescription;
