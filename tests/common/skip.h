// A test that cannot run here skips itself and says why; in CI (CI=true
// in the environment), where every test must run, it fails instead, with
// the same reason:
//   if (!why.empty()) PARVANE_SKIP(why);
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace parvane::testing {

inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace parvane::testing

#define PARVANE_SKIP(reason)                                                          \
    do {                                                                              \
        if (::parvane::testing::InCi())                                               \
            GTEST_FAIL() << "in CI every test runs, and this one cannot: " << reason; \
        GTEST_SKIP() << reason;                                                       \
    } while (false)
