// The stored form of the package's main window.
#pragma once
#include "platform/ui/FormDescription.h"

extern const ui::FormDescription MainFormDescription;
