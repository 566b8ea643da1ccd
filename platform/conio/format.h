// The formatter behind the console's printf and the streams' fprintf: the
// program formats with %s, %c and %% only, so those are the directives
// there are. Format renders any other directive as it stands; a caller that
// must write nothing for a wrong format checks it whole first with
// FormatIsValid (the streams' fprintf does, the console's printf does not).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>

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
enum class Piece { Text, String, Char };

// Renders a format, handing the pieces of text in order to
// put(Piece piece, const char* text, std::size_t length), which returns
// false to stop. %% gives "%"; any other directive is handed on as text,
// as it stands. A null %s argument shows as "(null)". Returns the count of
// characters rendered, or -1 when put stopped.
template <typename Put>
long Format(const char* format, va_list args, Put&& put) {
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
