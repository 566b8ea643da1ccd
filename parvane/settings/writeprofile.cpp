// The settings writer: stores one value under one key of one section.
//
// The file is scanned once, in text mode, to find where the section, the key
// line, the end of the section and the end of the data lie as byte offsets.
// Then one of three things happens:
//   - a key line replaced by one of exactly the same bytes is written in
//     place;
//   - otherwise the new lines go in at their place, and whatever stood behind
//     that place (the lines up to the end of the data, then the 0x1A byte and
//     all behind it, "the tail") is first saved in a temporary file and then
//     written back behind them, and the file is cut where the writing ended;
//   - when nothing stands behind the place (a plain append), no temporary
//     file is needed.
// Lines are always judged by their own text, also a last line without a
// line feed, and lines written back get their own text, never cut.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "parvane/console/screens.h"
#include "parvane/settings/profile.h"
#include "platform/dos.h"

namespace parvane {

namespace {

// The temporary file, in the current directory.
constexpr const char* TempFile = "~parvane.tmp";

// Messages carry the settings file's name; a longer name is cut.
constexpr int MessageSize = 320;

// Bytes moved at a time between the settings file and the temporary file.
constexpr int ChunkSize = 512;

// What the scan found. Offsets are byte offsets in the file as stored.
struct Scan {
    bool sectionFound = false;
    bool keyFound = false;
    long keyStart = -1;       // first character of the key line
    long keyEnd = -1;         // first character of the line behind it
    long keyBytes = -1;       // the key line's own bytes; -1 without a line feed
    long sectionEnd = -1;     // the "[" line that ends the section, or -1
    long dataEnd = 0;         // where reading stops: the 0x1A byte or the end
    bool openLastLine = false;  // the last line has no line feed
};

// Where the new lines go and what they are.
struct Plan {
    long writeAt = 0;        // where the new lines start
    long saveFrom = 0;       // what stands from here on is written back behind them
    bool endOpenLine = false;  // end the last line first
    bool withHeader = false;   // write the section header first
};

void ShowFileError(const char* format, const char* file) {
    char message[MessageSize];
    std::snprintf(message, sizeof message, format, file);
    MessageBox(message, "File Error");
}

// Reads one line and keeps its first SearchSize - 1 characters in search,
// terminated; the rest of a longer line is read and dropped. True when the
// line ended with a line feed, false when the data ended first.
bool ReadSearchLine(FILE* stream, char* search) {
    std::memset(search, 0, SearchSize);
    std::size_t kept = 0;
    char chunk[ChunkSize];
    for (;;) {
        std::size_t got = freadline(stream, chunk, sizeof chunk);
        if (got == 0) return false;
        bool ended = chunk[got - 1] == '\n';
        std::size_t text = ended ? got - 1 : got;
        std::size_t room = static_cast<std::size_t>(SearchSize - 1) - kept;
        std::size_t take = text < room ? text : room;
        std::memcpy(search + kept, chunk, take);
        kept += take;
        if (ended) return true;
    }
}

// Scans the whole file from its start. The header and the key are compared
// as the reader compares them, so that what is written here is what the
// reader finds: the first header only, its key lines up to the next line
// that begins with "[", the first key line that matches.
void ScanFile(FILE* stream, const char* header, const char* key, Scan* scan) {
    enum { SeekingHeader, SeekingKey, Done } state = SeekingHeader;
    char search[SearchSize];
    long start = fskipcr(stream);
    while (fdataleft(stream) && !ferror(stream)) {
        bool ended = ReadSearchLine(stream, search);
        long behindLineFeed = ftell(stream);
        long next = fskipcr(stream);  // CR bytes behind a line belong to it
        if (state == SeekingHeader) {
            if (std::strcmp(search, header) == 0) {
                scan->sectionFound = true;
                state = SeekingKey;
            }
        } else if (state == SeekingKey) {
            if (search[0] == '[') {
                scan->sectionEnd = start;
                state = Done;
            } else if (IsKeyLine(search, key)) {
                scan->keyFound = true;
                scan->keyStart = start;
                scan->keyEnd = next;
                // Through the line feed and the one CR this writer puts
                // behind it; further CR bytes may be the next line's own
                // (an empty line as written here is CR LF CR).
                if (ended)
                    scan->keyBytes = behindLineFeed - start + (next > behindLineFeed ? 1 : 0);
                state = Done;
            }
        }
        scan->openLastLine = !ended;
        start = next;
    }
    scan->dataEnd = start;
}

// The length on disk of a key line as this writer writes it: key, "=",
// value, CR LF CR.
long KeyLineBytes(const char* key, const char* value) {
    return static_cast<long>(std::strlen(key) + 1 + std::strlen(value) + 3);
}

// Writes the new lines of plan at the stream's position, in text mode.
bool WriteNewLines(FILE* stream, const Plan& plan, const char* section,
                   const char* key, const char* value) {
    bool ok = true;
    if (plan.endOpenLine) ok = fputs("\n\r", stream) != EOF && ok;
    if (plan.withHeader) ok = fprintf(stream, "[%s]\n\r", section) >= 0 && ok;
    ok = fprintf(stream, "%s=%s\n\r", key, value) >= 0 && ok;
    return ok;
}

// Copies bytes from one stream to the other until the source delivers no
// more or limit bytes have gone (limit < 0: no limit). Returns the count
// copied; *ok turns false when a write fails.
long CopyBytes(FILE* from, FILE* to, long limit, bool* ok) {
    char chunk[ChunkSize];
    long copied = 0;
    while (limit < 0 || copied < limit) {
        std::size_t want = sizeof chunk;
        if (limit >= 0 && static_cast<long>(want) > limit - copied)
            want = static_cast<std::size_t>(limit - copied);
        std::size_t got = fread(chunk, 1, want, from);
        if (got == 0) break;
        if (fwrite(chunk, 1, got, to) != got) *ok = false;
        copied += static_cast<long>(got);
    }
    return copied;
}

// Saves in temp what stands in stream from plan.saveFrom on: the lines up to
// the end of the data, each ended with a line feed (a last line without one
// gets it here), then the tail byte for byte. *lineBytes receives the length
// of the lines part. False when reading or writing failed.
bool SaveBehind(FILE* stream, FILE* temp, const Plan& plan, const Scan& scan,
                long* lineBytes) {
    bool ok = true;
    *lineBytes = 0;
    if (plan.saveFrom < scan.dataEnd) {
        // In text mode the lines arrive without CR bytes and end at 0x1A.
        ok = fseek(stream, plan.saveFrom, SEEK_SET) == 0;
        *lineBytes = CopyBytes(stream, temp, -1, &ok);
        if (scan.openLastLine) {
            ok = fwrite("\n", 1, 1, temp) == 1 && ok;
            ++*lineBytes;
        }
    }
    setmode(stream, dos::O_BINARY);
    ok = fseek(stream, scan.dataEnd, SEEK_SET) == 0 && ok;
    CopyBytes(stream, temp, -1, &ok);
    setmode(stream, dos::O_TEXT);
    ok = !ferror(stream) && ok;
    ok = fflush(temp) == 0 && !ferror(temp) && ok;
    return ok;
}

// Writes the saved lines back at the stream's position, each ending with
// CR LF CR, then the saved tail unchanged. False when a read or write failed.
bool WriteBack(FILE* stream, FILE* temp, long lineBytes) {
    bool ok = fseek(temp, 0, SEEK_SET) == 0;
    char chunk[ChunkSize];
    long done = 0;
    while (ok && done < lineBytes) {
        std::size_t want = sizeof chunk;
        if (static_cast<long>(want) > lineBytes - done)
            want = static_cast<std::size_t>(lineBytes - done);
        std::size_t got = fread(chunk, 1, want, temp);
        if (got == 0) {
            ok = false;
            break;
        }
        // The text stream stores each LF as CR LF; a CR goes behind it.
        std::size_t from = 0;
        for (std::size_t i = 0; i < got; ++i) {
            if (chunk[i] != '\n') continue;
            std::size_t length = i + 1 - from;
            ok = fwrite(chunk + from, 1, length, stream) == length && ok;
            ok = fputs("\r", stream) != EOF && ok;
            from = i + 1;
        }
        if (from < got) {
            std::size_t length = got - from;
            ok = fwrite(chunk + from, 1, length, stream) == length && ok;
        }
        done += static_cast<long>(got);
    }
    ok = fflush(stream) == 0 && ok;
    setmode(stream, dos::O_BINARY);
    CopyBytes(temp, stream, -1, &ok);
    ok = !ferror(temp) && ok;
    return ok;
}

// Ends the file where the stream stands.
bool CutHere(FILE* stream) {
    if (fflush(stream) != 0) return false;
    return chsize(fileno(stream), ftell(stream)) == 0;
}

// Carries out plan on the open settings file and closes it.
void Store(FILE* stream, const Plan& plan, const Scan& scan, const char* section,
           const char* key, const char* value, const char* file) {
    fseek(stream, 0, SEEK_END);
    long fileSize = ftell(stream);

    if (plan.saveFrom >= fileSize) {
        // Nothing behind the new lines: write them and end the file there.
        bool ok = fseek(stream, plan.writeAt, SEEK_SET) == 0 &&
                  WriteNewLines(stream, plan, section, key, value);
        ok = ok && CutHere(stream);
        ok = fclose(stream) == 0 && ok;
        if (!ok) ShowFileError("Cannot write the setting to %s. The disk may be full.", file);
        return;
    }

    // A stale entry of the temporary file's name is removed, not written
    // through: it may be a link to another file.
    unlink(TempFile);
    FILE* temp = fopen(TempFile, "w+bx");
    if (!temp) {
        fclose(stream);
        MessageBox("Cannot create temporary file!", "Internal Error");
        return;
    }

    long lineBytes = 0;
    if (!SaveBehind(stream, temp, plan, scan, &lineBytes)) {
        fclose(temp);
        unlink(TempFile);
        fclose(stream);
        ShowFileError("Cannot save the lines of %s in a temporary file. "
                      "The setting was not stored.", file);
        return;
    }

    bool ok = fseek(stream, plan.writeAt, SEEK_SET) == 0 &&
              WriteNewLines(stream, plan, section, key, value);
    ok = ok && WriteBack(stream, temp, lineBytes);
    ok = ok && CutHere(stream);
    ok = fclose(stream) == 0 && ok;
    fclose(temp);
    if (!ok) {
        // The lines behind the new ones may be missing from the settings
        // file now: the saved copy stays.
        ShowFileError("Cannot write the setting to %s. "
                      "The lines behind it are kept in ~parvane.tmp.", file);
        return;
    }
    unlink(TempFile);
}

// Keys that no key line can match, and texts that would break the line
// structure, are not stored: the reader could never give them back.
bool CanStore(const char* section, const char* key, const char* value) {
    if (key[0] == '\0' || key[0] == '[') return false;
    return std::strpbrk(section, "\r\n\x1a") == nullptr &&
           std::strpbrk(key, "\r\n\x1a") == nullptr &&
           std::strpbrk(value, "\r\n\x1a") == nullptr;
}

}  // namespace

void WritePrivateProfileString(const char* section, const char* key,
                               const char* value, const char* file) {
    char header[HeaderSize];
    if (!BuildHeader(header, section)) return;  // the reader can't find it either
    if (!CanStore(section, key, value)) return;

    FILE* stream = fopen(file, "r+");
    // Only a missing file is created: any other failure (no access, a
    // directory) must not lead to emptying what is there.
    if (!stream && errno == ENOENT) stream = fopen(file, "w+");
    if (!stream) {
        ShowFileError("Cannot store the setting in %s. "
                      "Check the file's name and access rights.", file);
        return;
    }

    Scan scan;
    ScanFile(stream, header, key, &scan);
    if (ferror(stream)) {
        fclose(stream);
        ShowFileError("Cannot read %s. The setting was not stored.", file);
        return;
    }

    Plan plan;
    if (scan.keyFound) {
        if (scan.keyBytes == KeyLineBytes(key, value)) {
            // The new line covers exactly the old line's bytes; the bytes
            // behind it stay as they are.
            bool ok = fseek(stream, scan.keyStart, SEEK_SET) == 0 &&
                      fprintf(stream, "%s=%s\n\r", key, value) >= 0;
            ok = fclose(stream) == 0 && ok;
            if (!ok) ShowFileError("Cannot write the setting to %s.", file);
            return;
        }
        plan.writeAt = scan.keyStart;
        plan.saveFrom = scan.keyEnd;
    } else if (scan.sectionFound && scan.sectionEnd >= 0) {
        // In front of the line that ends the section, where the reader looks.
        plan.writeAt = scan.sectionEnd;
        plan.saveFrom = scan.sectionEnd;
    } else {
        // At the end of the data, in front of any 0x1A byte.
        plan.writeAt = scan.dataEnd;
        plan.saveFrom = scan.dataEnd;
        plan.endOpenLine = scan.openLastLine;
        plan.withHeader = !scan.sectionFound;
    }
    Store(stream, plan, scan, section, key, value, file);
}

}  // namespace parvane
