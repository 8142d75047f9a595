// What the main window shows of an extraction run and lends it: the run's host with windows
// talks to this small view, never to the window's fields.
#pragma once
#include <string>

#include "platform/ui/Form.h"

class TFastShellLink;
class TProceedForm;

class TRunWindow {
public:
    virtual ~TRunWindow() = default;

    // The window that owns the run's dialogs and waits while they are shown.
    virtual ui::TForm& Owner() = 0;
    // The run's progress dialog from now on (null: the run is over); while there is one the
    // window takes no input but the stop.
    virtual void ShowRun(TProceedForm* progress) = 0;
    // The run is over for good: it cannot be started again.
    virtual void RunOver() = 0;
    virtual bool StopAsked() const = 0;
    virtual void AskStop() = 0;
    virtual TFastShellLink& ShellLink() = 0;
    // The caption of the box that tells a complete run.
    virtual std::string FinishCaption() const = 0;
};
