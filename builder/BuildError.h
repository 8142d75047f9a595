// Refusals of the archive and package writers: values the formats cannot carry.
#pragma once
#include "platform/Exceptions.h"

TS_DECLARE_EXCEPTION(EBuildError, Exception);
