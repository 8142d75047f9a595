// The stored form of the package password dialog.
#pragma once
#include "platform/ui/FormDescription.h"

extern const ui::FormDescription GeneralPassFormDescription;
