// What the system under test cannot do. DOS has no permission bits that
// bind, no FIFOs, no links, no child processes, no file size limit and no
// full device; a test of one of those skips there, or leaves that case out.
#pragma once

#include <gtest/gtest.h>

namespace parvane::testing {

#ifdef __DJGPP__
inline constexpr bool OnDos = true;
#else
inline constexpr bool OnDos = false;
#endif

}  // namespace parvane::testing

#define SKIP_ON_DOS(reason)                                                   \
    do {                                                                      \
        if (::parvane::testing::OnDos) GTEST_SKIP() << "not on DOS: " reason; \
    } while (0)
