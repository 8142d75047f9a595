// Shows one of the extraction dialogs as the run would, under a hidden main window, and
// prints what the run would read afterwards:
//   dialog_host generalpass EXPECTED        -> "result=N"
//   dialog_host password EXPECTED FILENAME  -> "result=N"
//   dialog_host choose NAME FOLDER          -> "choice=N"
//   dialog_host destination ROWS...         -> "result=N path=PATH" (ROWS: name|destination)
//   dialog_host proceed                     -> "visible=0|1" when the main window is closed
//   dialog_host proceed-fresh               -> the progress dialog as a run first shows it, until closed
//   dialog_host fit KIND                    -> "fit ok", or one line a problem, then shows the
//     dialog (generalpass, password, choose, destination, proceed, licence) as a run fills it until it is
//     closed: checked in this process, where each label's own font measures its text
// The exit code is the modal result (or the choice, plus 10).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "extraction/Choose.h"
#include "extraction/Destination.h"
#include "extraction/GeneralPass.h"
#include "extraction/Licence.h"
#include "extraction/Password.h"
#include "extraction/Proceed.h"
#include "forms/DestinationForm.h"
#include "platform/TextEncoding.h"
#include "platform/ui/Application.h"
#include "platform/ui/Gdi.h"

namespace {

const ui::FormDescription kMainForm = {.name = "MainForm", .caption = "Dialog host", .width = 300, .height = 200};

// Texts as long as real runs give them.
const char kLongPath[] = "C:\\Program Files\\Example Company\\Example Application 2026\\Documentation\\"
                         "Getting started\\Installation guide for administrators.pdf";

// What keeps the shown dialog from being read whole: a frame outside the monitor's work area,
// a label or button outside the client area, a label narrower than its text.
std::vector<std::string> FitProblems(ui::TForm& form, const ui::FormDescription& description) {
    std::vector<std::string> problems;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
    RECT frame, client;
    GetWindowRect(form.Handle(), &frame);
    GetClientRect(form.Handle(), &client);
    const RECT& work = monitor.rcWork;
    if (frame.left < work.left || frame.top < work.top || frame.right > work.right || frame.bottom > work.bottom)
        problems.push_back("the dialog (" + std::to_string(frame.right - frame.left) + " x " +
                           std::to_string(frame.bottom - frame.top) + ") is not inside the work area (" +
                           std::to_string(work.right - work.left) + " x " + std::to_string(work.bottom - work.top) + ")");
    for (int i = 0; i < description.controlCount; ++i) {
        const ui::ControlDescription& c = description.controls[i];
        ui::TControl* control = form.FindControl(c.name ? c.name : "");
        if (!control || !control->Handle() || !IsWindowVisible(control->Handle())) continue;
        RECT place;
        GetWindowRect(control->Handle(), &place);
        MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&place), 2);
        if (place.left < 0 || place.top < 0 || place.right > client.right || place.bottom > client.bottom)
            problems.push_back(std::string(c.name) + " lies outside the dialog");
        auto* label = dynamic_cast<ui::TLabel*>(control);
        if (!label) continue;
        const std::wstring text = text::Widen(label->Caption());
        SIZE size{};
        ui::TClientDC dc(label->Handle());
        ui::TSelection font(dc.Get(), label->Font().Handle(form.Dpi()));
        GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
        // The stored texts must show whole; the run's own texts (lblName, lblDir, lblFName,
        // lblNow), a path longer than the screen allows, end with an ellipsis.
        const bool runText = std::string(c.name).rfind("lbl", 0) == 0;
        if (!runText && size.cx > place.right - place.left)
            problems.push_back(std::string(c.name) + " is cut: its text is " + std::to_string(size.cx) +
                               " pixels wide, the label " + std::to_string(place.right - place.left));
    }
    return problems;
}

int Fit(ui::TForm& main, const std::string& kind) {
    std::unique_ptr<ui::TForm> form;
    const ui::FormDescription* description = nullptr;
    if (kind == "generalpass") {
        form = std::make_unique<TGeneralPassForm>(&main);
        description = &GeneralPassFormDescription;
    } else if (kind == "password") {
        auto password = std::make_unique<TPasswordForm>(&main);
        password->lblFName().SetCaption(kLongPath);
        form = std::move(password);
        description = &PasswordFormDescription;
    } else if (kind == "choose") {
        auto choose = std::make_unique<TChooseForm>(&main);
        choose->lblName().SetCaption("Installation guide for administrators.pdf");
        choose->lblDir().SetCaption(std::string(kLongPath).substr(0, std::string(kLongPath).rfind('\\')));
        form = std::move(choose);
        description = &ChooseFormDescription;
    } else if (kind == "destination") {
        auto destination = std::make_unique<TDestinationForm>(&main);
        destination->Contents().SetCell(destination->Contents().AddRow("Setup.exe"), 1, "<root>\\bin");
        form = std::move(destination);
        description = &DestinationFormDescription;
    } else if (kind == "licence") {
        auto licence = std::make_unique<TLicenceForm>(&main);
        licence->ShowLicence("Example Company licence agreement\r\n\r\nYou may install and use this software.", false);
        form = std::move(licence);
        description = &LicenceFormDescription;
    } else if (kind == "proceed") {
        auto proceed = std::make_unique<TProceedForm>(&main);
        proceed->lblNow().SetCaption("Installation guide for administrators.pdf");
        form = std::move(proceed);
        description = &ProceedFormDescription;
    } else {
        std::fprintf(stderr, "unknown dialog %s\n", kind.c_str());
        return 99;
    }
    form->Show();
    while (ui::Application.HandleOneMessage(false)) {
    }
    const std::vector<std::string> problems = FitProblems(*form, *description);
    if (problems.empty()) std::printf("fit ok\n");
    for (const std::string& problem : problems) std::printf("%s\n", problem.c_str());
    while (IsWindowVisible(form->Handle()) && ui::Application.HandleOneMessage(true)) {
    }
    return problems.empty() ? 0 : 1;
}

int Run(int argc, char** argv) {
    std::string which = argc > 1 ? argv[1] : "";
    auto arg = [&](int i) { return std::string(i < argc ? argv[i] : ""); };
    ui::TForm main(kMainForm);
    main.Create();

    if (which == "fit") return Fit(main, arg(2));
    if (which == "proceed-fresh") {
        auto form = std::make_unique<TProceedForm>(&main);
        form->Show();
        while (IsWindowVisible(form->Handle()) && ui::Application.HandleOneMessage(true)) {
        }
        return 0;
    }
    if (which == "generalpass") {
        auto form = std::make_unique<TGeneralPassForm>(&main);
        form->ExpectedPassword = arg(2);
        int result = form->ShowModal();
        std::printf("result=%d\n", result);
        return result;
    }
    if (which == "password") {
        auto form = std::make_unique<TPasswordForm>(&main);
        form->ExpectedPassword = arg(2);
        form->lblFName().SetCaption(arg(3));
        int result = form->ShowModal();
        std::printf("result=%d\n", result);
        return result;
    }
    if (which == "choose") {
        auto form = std::make_unique<TChooseForm>(&main);
        form->lblName().SetCaption(arg(2));
        form->lblDir().SetCaption(arg(3));
        form->ShowModal();
        std::printf("choice=%d\n", form->Choice);
        return 10 + form->Choice;
    }
    if (which == "destination") {
        auto form = std::make_unique<TDestinationForm>(&main);
        for (int i = 2; i < argc; ++i) {
            std::string row = argv[i];
            size_t bar = row.find('|');
            int index = form->Contents().AddRow(row.substr(0, bar));
            if (bar != std::string::npos) form->Contents().SetCell(index, 1, row.substr(bar + 1));
        }
        int result = form->ShowModal();
        std::printf("result=%d path=%s\n", result, result == ui::mrOk ? form->Destination().Path().c_str() : "");
        return result;
    }
    if (which == "proceed") {
        main.Show();
        auto form = std::make_unique<TProceedForm>(&main);
        form->Overall().SetMax(5);
        form->Overall().SetPosition(2);
        form->Current().SetPosition(40);
        form->lblNow().SetCaption("Setup.exe");
        form->Show();
        while (!ui::Application.Terminated() && ui::Application.HandleOneMessage(true)) {
        }  // until the main window is closed
        std::printf("visible=%d\n", IsWindowVisible(form->Handle()) ? 1 : 0);
        return 0;
    }
    std::fprintf(stderr, "unknown dialog %s\n", which.c_str());
    return 99;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ui::Application.Initialize();
    ui::Application.SetTitle("Trovesmith");
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 98;
    }
}
