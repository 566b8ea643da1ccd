// How the tests show what a read of or a wait for a key gave ("key 13",
// "a key waiting", "screen lost", "input ended") in GoogleTest's messages.
#pragma once

#include <ostream>

#include "platform/conio/keys.h"

namespace conio::keys {

inline void PrintTo(KeyRead read, std::ostream* out) {
    if (read.IsKey())
        *out << "key " << int{read.Code()};
    else if (read.IsScreenLost())
        *out << "screen lost";
    else
        *out << "input ended";
}

inline void PrintTo(KeyWait::Type wait, std::ostream* out) {
    if (wait == KeyWait::KeyWaiting)
        *out << "a key waiting";
    else if (wait == KeyWait::ScreenLost)
        *out << "screen lost";
    else
        *out << "input ended";
}

}  // namespace conio::keys
