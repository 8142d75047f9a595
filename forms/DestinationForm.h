// The stored form of the destination dialog.
#pragma once
#include "platform/ui/FormDescription.h"

extern const ui::FormDescription DestinationFormDescription;
