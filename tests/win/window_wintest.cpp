// Our window objects and their windows: an object sees its window's messages from the first
// one CreateWindowEx sends (so a form's minimum size holds from its creation on), an object
// whose window its parent took down knows it has no window any more, and texts cross into
// the windows as UTF-16 from the package's encoding and come back unchanged.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "platform/shelltree/ShellTree.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/webview/HtmlView.h"

namespace {

class TRecordingForm : public ui::TForm {
public:
    using TForm::TForm;
    ~TRecordingForm() override { Destroy(); }
    std::vector<UINT> seen;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(message);
        return TForm::HandleMessage(message, wParam, lParam);
    }
};

// Stored smaller than its minimum: only the minimum-size message can make it bigger.
const ui::FormDescription kSmallForm = {
    .name = "SmallForm", .caption = "Small", .width = 200, .height = 100, .minWidth = 500, .minHeight = 300};

TEST(WindowTest, FormSeesItsCreationMessagesAndIsCreatedAtItsMinimumSize) {
    TRecordingForm form(kSmallForm);
    form.Create();
    auto at = [&](UINT message) { return std::find(form.seen.begin(), form.seen.end(), message) - form.seen.begin(); };
    const long count = static_cast<long>(form.seen.size());
    EXPECT_LT(at(WM_GETMINMAXINFO), count);
    EXPECT_LT(at(WM_NCCREATE), count);
    EXPECT_LT(at(WM_CREATE), count);
    EXPECT_LT(at(WM_NCCREATE), at(WM_CREATE));

    RECT frame;
    GetWindowRect(form.Handle(), &frame);
    EXPECT_EQ(MulDiv(500, form.Dpi(), 96), frame.right - frame.left);
    EXPECT_EQ(MulDiv(300, form.Dpi(), 96), frame.bottom - frame.top);
}

TEST(WindowTest, ComponentsKnowTheirWindowIsGoneWhenTheParentWentFirst) {
    ui::Application.LoadControlLibraries();
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, host);
    auto view = std::make_unique<THtmlView>(host, 100);
    auto tree = std::make_unique<TShellTree>(host, 101, 0, 0, 200, 200);
    for (HWND window : {view->Handle(), view->EditHandle(), tree->Handle(), tree->TreeHandle()})
        ASSERT_TRUE(IsWindow(window));
    DestroyWindow(host);
    EXPECT_EQ(nullptr, view->Handle());
    EXPECT_EQ(nullptr, view->EditHandle());
    EXPECT_EQ(nullptr, tree->Handle());
    EXPECT_EQ(nullptr, tree->TreeHandle());
    view.reset();  // nothing left to destroy, and no stale handle to destroy by mistake
    tree.reset();
}

constexpr ui::ColumnDescription kColumns[] = {{"Name", 100}, {"Folder", 100}};
constexpr ui::ControlDescription kTextControls[] = {
    {.kind = ui::ControlKind::Label, .name = "label", .width = 100, .height = 20},
    {.kind = ui::ControlKind::Edit, .name = "edit", .top = 20, .width = 100, .height = 20},
    {.kind = ui::ControlKind::ListView, .name = "list", .top = 40, .width = 200, .height = 100, .columns = kColumns,
     .columnCount = 2},
    {.kind = ui::ControlKind::RichText, .name = "document", .top = 140, .width = 200, .height = 100,
     .options = ui::optPlainText},
};
const ui::FormDescription kTextForm = {.name = "TextForm", .caption = "Texts", .width = 300, .height = 300,
                                       .controls = kTextControls, .controlCount = 4};

std::wstring WindowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Every text a control shows goes in through the wide calls and comes back as the UTF-8 it went
// in as, whatever the package: a plain package's texts are UTF-8 inside too, only its plain-text
// document is read in the ANSI code page, where it keeps a leading byte-order mark as before.
TEST(WindowTest, TextsCrossIntoWindowsAsUtf16) {
    struct Case {
        const char* name;
        text::Encoding encoding;
        std::string text;
        std::wstring shown;
        std::string document;  // a plain-text document's bytes
        std::wstring documentShown;
    };
    const Case cases[] = {
        {"UTF-8", text::Encoding::Utf8, "Gr\xC3\xBC\xC3\x9F" "e \xD0\x9F\xD1\x80\xD0\xB8 \xE4\xBD\xA0 \xF0\x9F\x98\x80",
         L"Gr\u00FC\u00DFe \u041F\u0440\u0438 \u4F60 \U0001F600", "\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8", L"\u041F\u0440\u0438"},
        {"Windows-1252", text::Encoding::Ansi, "Caf\xC3\xA9 \xE2\x82\xAC", L"Caf\u00E9 \u20AC", "\xEF\xBB\xBF" "Caf\xE9",
         L"\u00EF\u00BB\u00BF" L"Caf\u00E9"},
    };
    ui::Application.Initialize();
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    const std::string document = std::string(temp) + "window-wintest-document.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.encoding == text::Encoding::Ansi && GetACP() != 1252) continue;  // the row's bytes are Windows-1252
        text::SetEncoding(c.encoding);
        ui::TForm form(kTextForm);
        form.Create();
        for (const char* name : {"label", "edit"}) {
            ui::TControl& control = form.Control<ui::TControl>(name);
            control.SetCaption(c.text);
            EXPECT_EQ(c.shown, WindowText(control.Handle())) << name;
            EXPECT_EQ(c.text, control.Caption()) << name;
        }
        auto& list = form.Control<ui::TListView>("list");
        const int row = list.AddRow(c.text);
        list.SetCell(row, 1, c.text);
        for (int column : {0, 1}) {
            wchar_t cell[256] = {};
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = cell;
            item.cchTextMax = 256;
            SendMessageW(list.Handle(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
            EXPECT_EQ(c.shown, std::wstring(cell)) << column;
            EXPECT_EQ(c.text, list.Cell(row, column)) << column;
        }
        HANDLE file = CreateFileA(document.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        WriteFile(file, c.document.data(), static_cast<DWORD>(c.document.size()), &written, nullptr);
        CloseHandle(file);
        auto& rich = form.Control<ui::TRichView>("document");
        rich.LoadFromFile(document);
        EXPECT_EQ(c.documentShown, WindowText(rich.Handle()));
        DeleteFileA(document.c_str());
    }
    text::SetEncoding(text::Encoding::Ansi);
}

}  // namespace
