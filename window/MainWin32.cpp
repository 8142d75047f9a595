// The main window's components, layout settings and event handlers.
#include "window/Main.h"

#include <shellapi.h>

#include "platform/picture/JpegBitmap.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"
#include "platform/ui/Application.h"
#include "platform/webview/HtmlView.h"
#include "window/SalesLink.h"

using ui::Application;

namespace {

// The widened string is a temporary that lives until the call returns. The owner may be null, as
// it is for links clicked inside the two document views.
void ShellOpen(HWND owner, const std::string& target) {
    ShellExecuteW(owner, L"open", text::Widen(target).c_str(), L"", L"", SW_SHOWNORMAL);
}

}  // namespace

TMainForm::TMainForm(const package::TLoadedPackage& package, TSectionImage& image, TUnattended& unattended)
    : TForm(MainFormDescription), package_(package), image_(image), unattended_(unattended) {
    // The banner is stored as a JPEG.
    ui::SetPictureDecoder(DecodeJpegBitmap);
}

// Destroy runs here, while this class's members and overrides still exist; in the base destructor,
// virtual calls would no longer reach them.
TMainForm::~TMainForm() { Destroy(); }

// The raw pointers refer to controls the form holds; only the web view is owned here. Most
// handlers use these fields unchecked, so they must not run earlier.
void TMainForm::Loaded() {
    Panel1 = &Control<ui::TPanel>("Panel1");
    btnHelp = &Control<ui::TButton>("btnHelp");
    btnExtract = &Control<ui::TButton>("btnExtract");
    btnClose = &Control<ui::TButton>("btnClose");
    Label1 = &Control<ui::TLabel>("Label1");
    Panel2 = &Control<ui::TPanel>("Panel2");
    Shape1 = &Control<ui::TShape>("Shape1");
    Image = &Control<ui::TImage>("Image");
    Bevel1 = &Control<ui::TBevel>("Bevel1");
    titlePanel = &Control<ui::TPanel>("titlePanel");
    Image1 = &Control<ui::TImage>("Image1");
    RTF = &Control<ui::TRichView>("RTF");
    InfoLabel = &Control<ui::TLabel>("InfoLabel");

    auto& host = Control<ui::THost>("HTML");
    HTML = std::make_unique<THtmlView>(host.Handle(), 1);
    // The view is a child of the host, so its bounds start at 0, 0 and a client area's right and
    // bottom are its width and height. OnResized keeps the two equal later.
    RECT area;
    GetClientRect(host.Handle(), &area);
    HTML->SetBounds(0, 0, area.right, area.bottom);
    host.OnResized = [this](int width, int height) { HTML->SetBounds(0, 0, width, height); };
    HTML->OnNavigateComplete2 = [this](const std::string& url) { HTMLNavigateComplete2(url); };
    HTML->OnLinkClick = [](const std::string& url) { ShellOpen(nullptr, url); };

}

void TMainForm::FormDestroy() {
    SectionNames.reset();
    ProtectedFiles.reset();
    FilePasswords.reset();
    // Takes the files no handler has removed yet, such as a document whose navigation never
    // completed.
    tempFiles_.RemoveAll();
}

// The banner keeps its own size while it fits; a narrower window squeezes it to fit.
void TMainForm::FormResize() {
    // A resize can come before Loaded has set the field.
    if (!Image) return;
    // A 400 wide picture in a 500 wide control is not stretched; one of 500 or 600 is.
    Image->SetStretch(!(Image->Picture().Width() < Image->Width()));
}

void TMainForm::FormShow() {
    if (UseIcon == 0) return;
    // A failed load skips the removal and the window opens without this icon; the file then waits
    // for FormDestroy.
    try {
        Application.LoadIconFromFile(IconFile);
        tempFiles_.Remove(IconFile);
    } catch (...) {
    }
}

void TMainForm::btnCloseClick() {
    // Set before Close, so that a run polling StopAsked sees the request.
    if (Extracting) StopRequested = 1;
    Close();
}

void TMainForm::Label1Click() {
    if (!Extracting) ShellOpen(Handle(), SiteUrl);
}

void TMainForm::Label1MouseEnter() {
    if (Extracting) return;
    Label1->Font().SetColor(ui::clRed);
    Label1->FontChanged();
    Label1->SetCursor(ui::Cursor::Hand);
}

void TMainForm::Label1MouseLeave() {
    if (Extracting) return;
    Label1->Font().SetColor(ui::clNavy);
    Label1->FontChanged();
    Label1->SetCursor(ui::Cursor::Default);
}

// The link is built at the click, so it uses the AffiliateId the settings left. Unlike Label1,
// this label also works during a run.
void TMainForm::InfoLabelClick() { ShellOpen(Handle(), SalesLink(AffiliateId)); }

void TMainForm::InfoLabelMouseEnter() {
    InfoLabel->Font().SetColor(ui::clRed);
    InfoLabel->FontChanged();
}

void TMainForm::InfoLabelMouseLeave() {
    InfoLabel->Font().SetColor(ui::clNavy);
    InfoLabel->FontChanged();
}

void TMainForm::ImageClick() { ShellOpen(Handle(), SalesLink(AffiliateId)); }

// Any completed navigation counts, whatever its address: by then the view has read the document,
// or mode 2 shows StartUrl and does not need it.
void TMainForm::HTMLNavigateComplete2(const std::string&) { tempFiles_.Remove(DocumentFile); }

void TMainForm::RTFURLClick(const std::string& urlText) { ShellOpen(nullptr, urlText); }

// ---- package settings

void TMainForm::SetTitle(const std::string& text) { titlePanel->SetCaption(text); }

void TMainForm::SetSiteLinkText(const std::string& text) { Label1->SetCaption(text); }

// An address that cannot be opened must not stop the settings that follow.
void TMainForm::NavigateIgnoringErrors(const std::string& address) {
    try {
        HTML->Navigate(address);
    } catch (...) {
    }
}

// Modes 0 and 2 show the web view, 0 with the document and 2 with StartUrl; every other mode shows
// the rich-text view, as plain text for 1. DocumentFile must be set by now.
void TMainForm::SetDisplayMode(int32_t mode) {
    displayMode_ = mode;
    if (mode == 0 || mode == 2) {
        HTML->SetVisible(true);
        Control<ui::THost>("HTML").BringToFront();
        HTML->BringToFront();
        RTF->SetVisible(false);
        // The file is left in place here because navigation may finish after this call returns;
        // HTMLNavigateComplete2 removes it.
        if (mode == 0 && os::FileExists(DocumentFile)) NavigateIgnoringErrors(DocumentFile);
        return;
    }
    HTML->SetVisible(false);
    RTF->SetVisible(true);
    RTF->BringToFront();
    RTF->SetPlainText(mode == 1);
    if (os::FileExists(DocumentFile)) {
        try {
            RTF->LoadFromFile(DocumentFile);
        } catch (...) {
        }
        // Reached whether or not the load threw, since this view has no further use for the file.
        tempFiles_.Remove(DocumentFile);
    }
}

void TMainForm::SetStartUrl(const std::string& text) {
    StartUrl = text;
    // Navigates only if mode 2 was applied earlier; before that, the address is just stored.
    if (displayMode_ == 2) NavigateIgnoringErrors(StartUrl);
}

// Only the low byte counts: 1 and 257 hide the banner panel, 0 and 256 show it.
void TMainForm::SetBannerSwitch(int32_t value) { Panel2->SetVisible((value & 0xFF) != 1); }

void TMainForm::SetWindowWidth(int32_t value) { SetBounds(Left(), Top(), value, Height()); }

void TMainForm::SetWindowHeight(int32_t value) { SetBounds(Left(), Top(), Width(), value); }

void TMainForm::SetMaximized(int32_t value) {
    if (value & 0xFF) SetWindowState(ui::WindowState::Maximized);
}

// A nonzero low byte changes nothing. Zero hides the label and moves the buttons to a common top;
// a later nonzero value does not undo that.
void TMainForm::SetBrandLabel(int32_t value) {
    if (value & 0xFF) return;
    InfoLabel->SetVisible(false);
    btnExtract->SetTop(10);
    btnClose->SetTop(10);
    btnHelp->SetTop(10);
}

// A longer caption widens the button to the left, so that its right edge stays.
void TMainForm::SetExtractCaption(const std::string& text) {
    int width = TextWidth(text);
    if (width > btnExtract->Width()) {
        // Left is worked out from the old width, so it must be set first. With left 300, width 80
        // and a text of 100, left becomes 230 and width 150; the right edge stays at 380.
        btnExtract->SetLeft(btnExtract->Left() - (width - btnExtract->Width()) - 50);
        btnExtract->SetWidth(width + 50);
    }
    btnExtract->SetCaption(text);
}
