// The destination dialog: the folder tree `Destination` and the list `Contents` of the
// package's files. The run adds the rows, shows it modally (1 OK, 2 Cancel or close box)
// and after OK reads Destination's Path. Windows only.
#pragma once
#include <memory>

#include "platform/shelltree/ShellTree.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TDestinationForm : public ui::TForm {
public:
    explicit TDestinationForm(ui::TForm* owner);
    ~TDestinationForm() override;

    TShellTree& Destination() const { return *destination_; }
    ui::TListView& Contents() const { return Control<ui::TListView>("Contents"); }

protected:
    void DpiChanged() override;

private:
    void UpdateOk();
    std::unique_ptr<TShellTree> destination_;
};
