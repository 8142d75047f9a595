// The destination dialog: the folder tree `Destination` and the list `Contents` of the
// package's files. The run adds the rows, shows it modally (1 OK, 2 Cancel or close box)
// and after OK reads Destination's Path. A package that names its own destination has the
// dialog propose it (Propose) and reads ChosenFolder instead. Windows only.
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

    // The tree opens on `folder`, or on the deepest of its folders that stands (a product's
    // folder is made by the run), and the label above the tree says where the files go.
    void Propose(const std::string& folder);
    // Where the files go: the proposal while the tree shows where it was opened; another
    // folder chosen gets the proposal's own last folder below it (the product's folder, as
    // installers do), unless it is already named so.
    std::string ChosenFolder() const;

protected:
    void DpiChanged() override;

private:
    void UpdateOk();
    void ShowTarget();
    std::unique_ptr<TShellTree> destination_;
    std::string proposed_, opened_;
};
