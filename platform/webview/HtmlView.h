// The web view of the main window: shows an HTML document (a file path or a file:, http: or
// https: address) rendered into a read-only rich-text surface. Windows only.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "platform/webview/HtmlToRtf.h"

class THtmlView : public ui::TWindow {
public:
    // Raised after every navigation that completed, with the address reached; posted, so it
    // arrives from the message loop after Navigate has returned.
    std::function<void(const std::string& url)> OnNavigateComplete2;
    // Clicks on links (web and mail addresses), with their address.
    std::function<void(const std::string& url)> OnLinkClick;

    THtmlView(HWND parent, int controlId);
    ~THtmlView() override;

    HWND EditHandle() const { return edit_; }  // the rich-text control inside the view
    void SetVisible(bool visible);  // the view's own visibility property
    bool Visible() const { return visible_; }
    void BringToFront();
    void SetBounds(int left, int top, int width, int height);
    // Loads and shows the document; raises an Exception when it cannot be loaded, and the
    // view is empty then.
    void Navigate(const std::string& address);
    // The links of the document shown, in text order.
    const std::vector<HtmlLink>& Links() const { return links_; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Show(const RtfDocument& document);
    void LinkClicked(int32_t position);

    HWND edit_ = nullptr;  // a child of the view: it goes with the view's window
    bool visible_ = true;
    std::string base_;  // the address shown, against which relative links are resolved
    std::vector<HtmlLink> links_;
    std::deque<std::string> completed_;  // navigations whose event is still in the queue
};
