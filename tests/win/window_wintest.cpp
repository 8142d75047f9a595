// Our window objects and their windows: an object sees its window's messages from the first
// one CreateWindowEx sends (so a form's minimum size holds from its creation on), and an
// object whose window its parent took down knows it has no window any more.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/shelltree/ShellTree.h"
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
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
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

}  // namespace
