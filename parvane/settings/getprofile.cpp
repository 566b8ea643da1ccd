#include <cstring>

#include "parvane/settings/profile.h"
#include "parvane/streams/streams.h"
#include "platform/platform.h"

namespace parvane {

namespace {

// Copies at most size - 1 characters of text into destination, terminated.
void CopyCut(char* destination, const char* text, int size) {
    std::size_t length = std::strlen(text);
    std::size_t room = static_cast<std::size_t>(size - 1);
    if (length > room) length = room;
    std::memcpy(destination, text, length);
    destination[length] = '\0';
}

// Reads lines until the header of section has been read; false when the
// data ends first.
bool FindSection(FILE* stream, const char* section) {
    char header[HeaderSize];
    if (!BuildHeader(header, section)) return false;
    while (fdataleft(stream)) {
        if (std::strcmp(ReadToEndOfLine(stream), header) == 0) return true;
    }
    return false;
}

// Reads the next line as ReadToEndOfLine gives it into search (SearchSize),
// cut to fit: a last line without a line feed comes as the out-of-file
// text, which is neither a header nor a key line.
void ReadLineOrEndText(FILE* stream, char* search) {
    std::memset(search, 0, SearchSize);
    std::strncpy(search, ReadToEndOfLine(stream), SearchSize - 1);
}

}  // namespace

bool BuildHeader(char* header, const char* section) {
    std::size_t length = std::strlen(section);
    if (length + 3 > static_cast<std::size_t>(HeaderSize)) return false;
    header[0] = '[';
    std::memcpy(header + 1, section, length);
    header[length + 1] = ']';
    header[length + 2] = '\0';
    return true;
}

bool IsKeyLine(const char* line, const char* key) {
    std::size_t length = std::strlen(key);
    return length > 0 && line[0] != '[' && std::strncmp(line, key, length) == 0 &&
           line[length] == '=';
}

void GetPrivateProfileString(const char* section, const char* key, const char* defaultText,
                             char* destination, int size, const char* file) {
    std::memset(destination, 0, static_cast<std::size_t>(size));
    // The file that a store would write, reached as the store reaches it,
    // which a store may be replacing this instant.
    char real[files::PathLimit];
    FILE* stream =
        files::ResolveLinks(file, real, sizeof real) ? files::OpenReplaceable(real, "r") : nullptr;
    // A directory, FIFO or device holds no settings: reading one could wait
    // for a writer or never end.
    if (stream && !files::IsRegularFile(stream)) {
        fclose(stream);
        stream = nullptr;
    }
    if (!stream) {
        CopyCut(destination, defaultText, size);
        return;
    }
    bool found = false;
    if (FindSection(stream, section)) {
        char search[SearchSize];
        do {
            ReadLineOrEndText(stream, search);
            if (IsKeyLine(search, key)) {
                CopyCut(destination, search + std::strlen(key) + 1, size);
                found = true;
            }
        } while (!found && search[0] != '[' && fdataleft(stream));
    }
    if (!found) CopyCut(destination, defaultText, size);
    fclose(stream);
}

}  // namespace parvane
