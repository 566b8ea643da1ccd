// The formatter behind the console's and the streams' printf: the program
// formats with %s, %c and %% only, so those are the directives there are.
// A format is checked whole before anything is rendered, so that a wrong
// one writes nothing.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>

namespace dos {

// True when every % in the format starts one of %s, %c, %%.
inline bool FormatIsValid(const char* format) {
    for (const char* f = format; *f; ++f) {
        if (*f != '%') continue;
        ++f;
        if (*f != 's' && *f != 'c' && *f != '%') return false;
    }
    return true;
}

// Renders a valid format, handing the pieces of text in order to
// put(const char* text, std::size_t length), which returns false to stop.
// A null %s argument shows as "(null)". Returns the count of characters
// rendered, or -1 when put stopped.
template <typename Put>
long Format(const char* format, va_list args, Put&& put) {
    long count = 0;
    const char* run = format;  // literal text not handed on yet
    for (const char* f = format;; ++f) {
        if (*f != '%' && *f != '\0') continue;
        std::size_t literal = static_cast<std::size_t>(f - run);
        if (literal > 0 && !put(run, literal)) return -1;
        count += static_cast<long>(literal);
        if (*f == '\0') return count;
        ++f;
        if (*f == 's') {
            const char* text = va_arg(args, const char*);
            if (!text) text = "(null)";
            std::size_t length = std::strlen(text);
            if (length > 0 && !put(text, length)) return -1;
            count += static_cast<long>(length);
        } else {
            char c = *f == 'c' ? static_cast<char>(va_arg(args, int)) : '%';
            if (!put(&c, 1)) return -1;
            ++count;
        }
        run = f + 1;
    }
}

}  // namespace dos
