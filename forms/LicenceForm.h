// The stored form of the licence dialog (a package with a licence shows it before the
// destination: the licence read-only, "I Agree" and "Cancel").
#pragma once
#include "platform/ui/FormDescription.h"

extern const ui::FormDescription LicenceFormDescription;
