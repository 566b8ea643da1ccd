// A text stream that closes itself when the test is done with it.
#pragma once

#include <memory>

#include "platform/dosfile/dosfile.h"

namespace parvane::testing {

struct StreamCloser {
    void operator()(dosfile::FILE* stream) const { dosfile::fclose(stream); }
};
using Stream = std::unique_ptr<dosfile::FILE, StreamCloser>;

}  // namespace parvane::testing
