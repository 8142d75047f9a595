// The web view of the main window: shows an HTML document (a file path or a file:, http: or
// https: address) rendered into a read-only rich-text surface. Windows only.
#pragma once
#include <functional>
#include <string>

struct HWND__;

class THtmlView {
public:
    // Raised after every navigation that completed, with the address reached.
    std::function<void(const std::string& url)> OnNavigateComplete2;
    // Clicks on links, with their address.
    std::function<void(const std::string& url)> OnLinkClick;

    THtmlView(HWND__* parent, int controlId);
    ~THtmlView();
    THtmlView(const THtmlView&) = delete;
    THtmlView& operator=(const THtmlView&) = delete;

    HWND__* Handle() const { return handle_; }
    void SetVisible(bool visible);  // the view's own visibility property
    bool Visible() const { return visible_; }
    void BringToFront();
    void SetBounds(int left, int top, int width, int height);
    // Loads and shows the document; raises an Exception when it cannot be loaded.
    void Navigate(const std::string& address);

private:
    HWND__* handle_ = nullptr;
    bool visible_ = true;
};
