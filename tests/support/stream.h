// A text stream that closes itself when the test is done with it.
#pragma once

#include <memory>

#include "platform/dosfile/dosfile.h"

namespace parvane::testing {

struct StreamCloser {
    void operator()(dos::FILE* stream) const { dos::fclose(stream); }
};
using Stream = std::unique_ptr<dos::FILE, StreamCloser>;

}  // namespace parvane::testing
