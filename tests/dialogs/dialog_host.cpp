// Shows one of the extraction dialogs as the run would, under a hidden main window, and
// prints what the run would read afterwards:
//   dialog_host generalpass EXPECTED        -> "result=N"
//   dialog_host password EXPECTED FILENAME  -> "result=N"
//   dialog_host choose NAME FOLDER          -> "choice=N"
//   dialog_host destination ROWS...         -> "result=N path=PATH" (ROWS: name|destination)
//   dialog_host proceed                     -> "visible=0|1" when the main window is closed
// The exit code is the modal result (or the choice, plus 10).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "extraction/Choose.h"
#include "extraction/Destination.h"
#include "extraction/GeneralPass.h"
#include "extraction/Password.h"
#include "extraction/Proceed.h"
#include "platform/ui/Application.h"

namespace {

const ui::FormDescription kMainForm = {.name = "MainForm", .caption = "Dialog host", .width = 300, .height = 200};

int Run(int argc, char** argv) {
    std::string which = argc > 1 ? argv[1] : "";
    auto arg = [&](int i) { return std::string(i < argc ? argv[i] : ""); };
    ui::TForm main(kMainForm);
    main.Create();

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
