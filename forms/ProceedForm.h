// The stored form of the progress dialog.
#pragma once
#include "platform/ui/FormDescription.h"

extern const ui::FormDescription ProceedFormDescription;
