// The application object: title, icon, the message loop and message boxes, and the
// standard error box for exceptions that leave an event handler.
#pragma once
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

namespace ui {

class TForm;

class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    // Per-monitor DPI awareness.
    void Initialize();
    // The common controls (with the visual styles) and the rich-text library, once: with the
    // first form, so that a run that makes no window loads neither.
    void LoadControlLibraries();

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    std::string ExeName() const;

    // The icon of every form that has none of its own; the program's icon until set.
    HICON Icon() const;
    // Loads the icon from an icon file; raises Exception when it cannot be loaded.
    void LoadIconFromFile(const std::string& path);

    // The first form created becomes the main form; closing it ends the program.
    TForm* MainForm() const { return mainForm_; }
    void Run();
    void ProcessMessages();
    // Asks the program to end; the message loop stops as soon as it next runs.
    void Terminate();
    bool Terminated() const { return terminated_; }

    int MessageBox(const std::string& text, const std::string& caption, UINT flags);
    // The message (with a full stop added when its last character sorts after "."), the
    // title as caption, the error icon and OK.
    void ShowException(const std::exception& error);
    static std::string ErrorBoxText(const std::string& message);

    // Bookkeeping of the forms, for the keyboard interface and the icon.
    void AddForm(TForm* form);
    std::vector<HWND> TopLevelWindows() const;
    void RemoveForm(TForm* form);
    // Dispatches one message; false when WM_QUIT was taken (the program is ending).
    bool HandleOneMessage(bool wait);

private:
    bool IsFormMessage(MSG& message);

    std::string title_;
    HICON icon_ = nullptr;  // loaded from a file; owned
    TForm* mainForm_ = nullptr;
    std::vector<TForm*> forms_;
    bool terminated_ = false;
};

extern TApplication Application;

}  // namespace ui
