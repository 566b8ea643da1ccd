// The formatter behind the console's printf and the streams' fprintf: the
// program formats with %s, %c and %% only, so those are the directives
// there are. Format renders any other directive as it stands; a caller that
// must write nothing for a wrong format checks it whole first with
// FormatIsValid (the streams' fprintf does, the console's printf does not).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>

// Marks a function that formats as printf does, its format the argument
// at format_index (from 1) and the values from first_value on, so that GCC
// and clang check every call; other compilers check nothing.
#if defined(__GNUC__)
#define PARVANE_PRINTF(format_index, first_value) \
    __attribute__((format(printf, format_index, first_value)))
#else
#define PARVANE_PRINTF(format_index, first_value)
#endif

namespace conio {

// True when every % in the format starts one of %s, %c, %%.
inline bool FormatIsValid(const char* format) {
    for (const char* f = format; *f; ++f) {
        if (*f != '%') continue;
        ++f;
        if (*f != 's' && *f != 'c' && *f != '%') return false;
    }
    return true;
}

// What a piece of rendered text is: the format's own text, or the value of
// a %s or a %c. The console shows values otherwise than its own text.
namespace Piece {
enum Type { Text, String, Char };
}

// Renders a format, handing the pieces of text in order to the function
// object put, taken by value as the standard algorithms take theirs:
// put(Piece::Type piece, const char* text, std::size_t length), which
// returns false to stop (a lambda fits as well). %% gives "%"; any
// other directive is handed on as text, as it stands. A null %s argument
// shows as "(null)". Returns the count of characters rendered, or -1 when
// put stopped.
template <class Put>
long Format(const char* format, std::va_list args, Put put) {
    long count = 0;
    const char* run = format;  // the format's text not handed on yet
    for (const char* f = format;; ++f) {
        if (*f != '%' && *f != '\0') continue;
        std::size_t literal = static_cast<std::size_t>(f - run);
        if (literal > 0 && !put(Piece::Text, run, literal)) return -1;
        count += static_cast<long>(literal);
        if (*f == '\0') return count;
        if (f[1] == 's') {
            const char* text = va_arg(args, const char*);
            if (!text) text = "(null)";
            std::size_t length = std::strlen(text);
            if (length > 0 && !put(Piece::String, text, length)) return -1;
            count += static_cast<long>(length);
            run = f + 2;
        } else if (f[1] == 'c') {
            char c = static_cast<char>(va_arg(args, int));
            if (!put(Piece::Char, &c, 1)) return -1;
            ++count;
            run = f + 2;
        } else if (f[1] == '%') {
            if (!put(Piece::Text, f, 1)) return -1;
            ++count;
            run = f + 2;
        } else {
            run = f;  // shown as it stands, with the text behind it
            if (f[1] == '\0') continue;
        }
        ++f;
    }
}

}  // namespace conio
