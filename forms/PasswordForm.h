// The stored form of the per-file password dialog.
#pragma once
#include "platform/ui/FormDescription.h"

extern const ui::FormDescription PasswordFormDescription;
