// The configuration menu.
#pragma once

namespace parvane {

// Changes one setting at a time, writing each to the settings file at once,
// until Exit Configuration is chosen or standard input ends.
void Configure();

}  // namespace parvane
