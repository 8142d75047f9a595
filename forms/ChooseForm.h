// The stored form of the name-clash dialog.
#pragma once
#include "platform/ui/FormDescription.h"

extern const ui::FormDescription ChooseFormDescription;
