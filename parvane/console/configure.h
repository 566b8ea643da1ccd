// The configuration menu.
#pragma once

#include "parvane/settings/profile.h"

namespace parvane {

// Changes one setting at a time, writing each to the settings file at once,
// until Exit Configuration is chosen or standard input ends.
void Configure();

// Tells on the message screen why a value was not stored in file; shows
// nothing when it was stored, or when no line could hold it.
void ShowStoreFailure(StoreFailure::Type failure, const char* file);

}  // namespace parvane
