// The settings writer: stores one value under one key of one section.
//
// A store holds the settings file's lock from the first byte it reads to the
// last it writes, so that two copies of the program storing at once take
// turns and neither loses the other's value. It scans the file once, in text
// mode, to find where the section, the key line, the end of the section and
// the end of the data lie as byte offsets, and then makes one change:
//   - a key line replaced by one of exactly the same bytes is written in
//     place, in one small write;
//   - any other change writes the whole new file into the settings file's
//     own temporary file beside it (TemporaryFileName): the bytes in front
//     of the new lines as they are, the new lines, the lines behind them
//     each ending with CR LF CR, then the 0x1A byte and all behind it
//     unchanged ("the tail"). That file is put on the disk, given what the
//     old one keeps besides its bytes (permissions, owner, extended
//     attributes), and renamed over the settings file in one step. Until
//     the rename the old file is untouched; from then on the new one is
//     whole. A store that fails removes the temporary file; one that was
//     killed leaves it behind, and the next store of the same settings
//     file removes it.
// Lines are always judged by their own text, also a last line without a
// line feed, and lines written back get their own text, never cut.
// The store does not show what failed; it returns it. It shows one screen
// of its own: when another program holds the lock for more than a moment,
// that it waits and how to give up.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "parvane/settings/profile.h"
#include "platform/platform.h"

namespace parvane {

namespace {

// How often the settings file may be replaced by other copies of the program
// while this one waits for its lock before the store gives up.
const int LockAttempts = 100;

// How long a store waits for the lock before it says that it waits, and
// how long each later wait lasts before it looks at the keys again, in
// milliseconds.
const unsigned QuietWait = 1000;
const unsigned WaitStep = 10;

// Bytes read or moved at a time.
const int ChunkSize = 512;

// The settings file while a store holds it.
struct Target {
    Target() : stream(nullptr), created(false), waitShown(false) {}
    FILE* stream;                 // open for reading and writing, and locked
    char real[files::PathLimit];  // where the file lies, behind any symbolic links
    bool created;                 // made, empty, by this store
    bool waitShown;               // the screen says that the store waits for the lock
};

// What the scan found. Offsets are byte offsets in the file as stored.
struct Scan {
    Scan()
        : sectionFound(false),
          keyFound(false),
          keyStart(-1),
          keyEnd(-1),
          keyBytes(-1),
          sectionEnd(-1),
          dataEnd(0),
          openLastLine(false) {}
    bool sectionFound;
    bool keyFound;
    long keyStart;      // first character of the key line
    long keyEnd;        // first character of the line behind it
    long keyBytes;      // the key line's own bytes; -1 without a line feed
    long sectionEnd;    // the "[" line that ends the section, or -1
    long dataEnd;       // where reading stops: the 0x1A byte or the end
    bool openLastLine;  // the last line has no line feed
};

// Where the new lines go and what they are.
struct Plan {
    Plan() : inPlace(false), writeAt(0), saveFrom(0), endOpenLine(false), withHeader(false) {}
    bool inPlace;      // the key line is overwritten where it stands
    long writeAt;      // where the new lines start
    long saveFrom;     // the lines from here on follow them
    bool endOpenLine;  // end the last line first
    bool withHeader;   // write the section header first
};

// Reads one line and keeps the first SearchSize - 1 characters of its own
// text in search, terminated, also of a last line without a line feed (where
// ReadToEndOfLine gives the out-of-file text); the rest of a longer line is
// read and dropped. True when the line ended with a line feed, false when
// the data ended first.
bool ReadLineOwnText(FILE* stream, char* search) {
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
// that begins with "[", the first key line that matches. One difference: a
// last line without a line feed is judged by its own text, which the reader
// never sees there. Every store that uses such a line ends it with a line
// feed (the key line written anew, the lines behind copied with line ends,
// a line appended behind it), so that afterwards the reader sees it too.
void ScanFile(FILE* stream, const char* header, const char* key, Scan* scan) {
    enum { SeekingHeader, SeekingKey, Done } state = SeekingHeader;
    char search[SearchSize];
    long start = fskipcr(stream);
    while (fdataleft(stream) && !ferror(stream)) {
        bool ended = ReadLineOwnText(stream, search);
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

// Writes the new lines of plan at the stream's position, in text mode.
bool WriteNewLines(FILE* stream, const Plan& plan, const char* section, const char* key,
                   const char* value) {
    bool ok = true;
    if (plan.endOpenLine) ok = fputs("\n\r", stream) != EOF && ok;
    if (plan.withHeader) ok = fprintf(stream, "[%s]\n\r", section) >= 0 && ok;
    ok = fprintf(stream, "%s=%s\n\r", key, value) >= 0 && ok;
    return ok;
}

// The length on disk of a key line as this writer writes it: key, "=",
// value, CR LF CR.
long KeyLineBytes(const char* key, const char* value) {
    return static_cast<long>(std::strlen(key) + 1 + std::strlen(value) + 3);
}

// Decides where the new lines go.
Plan MakePlan(const Scan& scan, const char* key, const char* value) {
    Plan plan;
    if (scan.keyFound) {
        // A new line of the old line's bytes leaves every byte behind it
        // where it is.
        plan.inPlace = scan.keyBytes == KeyLineBytes(key, value);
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
    return plan;
}

// Copies the bytes of from, from the offset at on, unchanged, to to: count
// of them, or all up to the end when count is negative. False when fewer
// came or a read or write failed.
bool CopyBytes(FILE* from, long at, long count, FILE* to) {
    setmode(from, O_BINARY);
    setmode(to, O_BINARY);
    if (fseek(from, at, SEEK_SET) != 0) return false;
    char chunk[ChunkSize];
    long copied = 0;
    while (count < 0 || copied < count) {
        std::size_t want = sizeof chunk;
        if (count >= 0 && static_cast<long>(want) > count - copied)
            want = static_cast<std::size_t>(count - copied);
        std::size_t got = fread(chunk, 1, want, from);
        if (got == 0) break;
        if (fwrite(chunk, 1, got, to) != got) return false;
        copied += static_cast<long>(got);
    }
    return (count < 0 || copied == count) && !ferror(from);
}

// Copies the lines of from, from the offset at up to the end of the data,
// to to, each ending with CR LF CR whatever its line end was; a last line
// without a line feed gets one when openLast. The text stream drops the CR
// bytes and stops at 0x1A; it stores each LF as CR LF, and a CR goes
// behind it. False when a read or write failed.
bool CopyLines(FILE* from, long at, bool openLast, FILE* to) {
    setmode(from, O_TEXT);
    setmode(to, O_TEXT);
    if (fseek(from, at, SEEK_SET) != 0) return false;
    char chunk[ChunkSize];
    for (;;) {
        std::size_t got = fread(chunk, 1, sizeof chunk, from);
        if (got == 0) break;
        std::size_t done = 0;
        for (std::size_t i = 0; i < got; ++i) {
            if (chunk[i] != '\n') continue;
            std::size_t length = i + 1 - done;
            if (fwrite(chunk + done, 1, length, to) != length || fputs("\r", to) == EOF)
                return false;
            done = i + 1;
        }
        if (fwrite(chunk + done, 1, got - done, to) != got - done) return false;
    }
    if (openLast && fputs("\n\r", to) == EOF) return false;
    return !ferror(from);
}

// Writes the whole new file to out from the settings file in: the bytes in
// front of the new lines, the new lines, the lines behind them, the tail.
bool WriteNewFile(FILE* in, FILE* out, const Plan& plan, const Scan& scan, const char* section,
                  const char* key, const char* value) {
    bool linesBehind = plan.saveFrom < scan.dataEnd;
    if (!CopyBytes(in, 0, plan.writeAt, out)) return false;
    setmode(out, O_TEXT);
    if (!WriteNewLines(out, plan, section, key, value)) return false;
    if (linesBehind && !CopyLines(in, plan.saveFrom, scan.openLastLine, out)) return false;
    return CopyBytes(in, scan.dataEnd, -1, out);
}

// Overwrites the key line where it stands: its new bytes cover exactly the
// old ones.
StoreFailure::Type WriteInPlace(FILE* stream, long at, const char* key, const char* value) {
    bool ok = fseek(stream, at, SEEK_SET) == 0 && fprintf(stream, "%s=%s\n\r", key, value) >= 0 &&
              files::FlushToDisk(stream);
    return ok ? StoreFailure::None : StoreFailure::CannotWrite;
}

// Writes the new file into the temporary file, which it creates (never
// through a link, never over a file that stands there), and puts it in the
// settings file's place. Whatever fails, the settings file keeps its old
// bytes and the temporary file is removed.
StoreFailure::Type Rewrite(const Target& target, const char* temp, const Plan& plan,
                           const Scan& scan, const char* section, const char* key,
                           const char* value) {
    FILE* out = files::OpenReal(temp, "w+bx");
    if (!out) return StoreFailure::NoTempFile;
    StoreFailure::Type failure = StoreFailure::None;
    if (!WriteNewFile(target.stream, out, plan, scan, section, key, value))
        failure = StoreFailure::CannotWrite;
    else if (!files::CopyFileMode(out, target.stream))
        failure = StoreFailure::CannotKeepMode;
    else if (!files::FlushToDisk(out))
        failure = StoreFailure::CannotWrite;
    if (fclose(out) != 0 && failure == StoreFailure::None) failure = StoreFailure::CannotWrite;
    if (failure == StoreFailure::None && !files::Replace(temp, target.real))
        failure = errno == EEXIST ? StoreFailure::AsideInTheWay : StoreFailure::CannotReplace;
    if (failure != StoreFailure::None) files::Remove(temp);
    return failure;
}

// Stores key=value in section of the locked settings file, through a
// temporary file named as ownFile says (TemporaryFileName).
StoreFailure::Type Store(const Target& target, const char* ownFile, const char* header,
                         const char* section, const char* key, const char* value) {
    Scan scan;
    ScanFile(target.stream, header, key, &scan);
    if (ferror(target.stream)) return StoreFailure::CannotRead;
    // The temporary name is this settings file's alone: it holds the file's
    // identity, and only a store that holds the file's lock uses it. What
    // stands there was left by a store of this very file that was killed. A
    // file or link is removed, not written through (a link may lead to
    // another file); anything else stays, and then no temporary file can be
    // made.
    char temp[files::PathLimit];
    std::uint64_t identity = 0;
    bool tempFree = files::Identity(target.stream, &identity) &&
                    TemporaryFileName(target.real, identity, ownFile, temp, sizeof temp) &&
                    files::RemoveLeftover(temp);
    Plan plan = MakePlan(scan, key, value);
    if (plan.inPlace) return WriteInPlace(target.stream, scan.keyStart, key, value);
    if (!tempFree) return StoreFailure::NoTempFile;
    return Rewrite(target, temp, plan, scan, section, key, value);
}

// Closes a stream of the settings file that a check refused, and removes
// the file again when this store made it.
void CloseCreated(FILE* stream, const Target* target) {
    fclose(stream);
    if (target->created) files::Remove(target->real);
}

// Says that the store waits for another program to let go of the settings
// file, and that Esc gives up.
void ShowWaiting(const char* file) {
    clrscr();
    printf("-[Please Wait]-\n%s is in use by another program.\n"
           "The setting is stored as soon as it is free. Press Esc to give up.\n",
           file);
}

// True when the user gives up waiting: Esc was pressed, or input has
// ended. Other keys are dropped, an extended key with its scan code.
bool GivesUp() {
    while (kbhit()) {
        int key = getch();
        if (key == keys::Esc || key == EOF) return true;
        if (key == 0) getch();
    }
    return NoMoreKeys();
}

StoreFailure::Type LockFailure(files::LockState::Type state) {
    return state == files::LockState::Locked ? StoreFailure::None : StoreFailure::CannotLock;
}

// Takes the lock of the stream's file. While another program holds it, the
// store waits for it, silently for a moment, then saying so (once per
// store) and for as long as the user lets it.
StoreFailure::Type LockSpeaking(FILE* stream, const char* file, Target* target) {
    if (!target->waitShown) {
        files::LockState::Type state = files::Lock(stream, QuietWait, delay);
        if (state != files::LockState::Busy) return LockFailure(state);
        ShowWaiting(file);
        target->waitShown = true;
    }
    for (;;) {
        files::LockState::Type state = files::Lock(stream, WaitStep, delay);
        if (state != files::LockState::Busy) return LockFailure(state);
        if (GivesUp()) return StoreFailure::InUse;
    }
}

// Opens the settings file for reading and writing and takes its lock. A
// missing file is created empty, with the permissions a new file gets; a
// directory, FIFO or device is refused before anything is read from it or
// written to it. While this copy waits for the lock, another one's store may
// put a new file in the old one's place: then the name no longer leads to
// the file locked, and the new one is opened and locked instead.
StoreFailure::Type OpenLocked(const char* file, Target* target) {
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        if (!files::ResolveLinks(file, target->real, sizeof target->real))
            return StoreFailure::CannotOpen;
        target->created = false;
        FILE* stream = files::OpenReplaceable(target->real, "r+");
        if (!stream && errno == ENOENT) {
            // Only a missing file is created, and never over one that
            // another copy has just made: any other failure (no access, a
            // directory) must not lead to emptying what is there.
            stream = files::OpenReal(target->real, "w+x");
            if (!stream && errno == EEXIST) continue;
            target->created = stream != nullptr;
            if (stream && !files::CopyFileMode(stream, nullptr)) {
                CloseCreated(stream, target);
                return StoreFailure::CannotWrite;
            }
        }
        if (!stream) return StoreFailure::CannotOpen;
        if (!files::IsRegularFile(stream)) {
            CloseCreated(stream, target);
            return StoreFailure::CannotOpen;
        }
        StoreFailure::Type locked = LockSpeaking(stream, file, target);
        if (locked != StoreFailure::None) {
            CloseCreated(stream, target);
            return locked;
        }
        if (files::IsNamed(target->real, stream)) {
            target->stream = stream;
            return StoreFailure::None;
        }
        fclose(stream);
    }
    return StoreFailure::CannotLock;
}

// Keys that no key line can match, and texts that would break the line
// structure, are not stored: the reader could never give them back.
bool CanStore(const char* section, const char* key, const char* value) {
    if (key[0] == '\0' || key[0] == '[') return false;
    return std::strpbrk(section, "\r\n\x1a") == nullptr &&
           std::strpbrk(key, "\r\n\x1a") == nullptr && std::strpbrk(value, "\r\n\x1a") == nullptr;
}

}  // namespace

bool TemporaryFileName(const char* real, std::uint64_t identity, const char* ownFile, char* temp,
                       std::size_t size) {
    std::size_t directory = files::DirectoryLength(real);
    const char* name = real + directory;
    // VORN.INI's temporary file is "~parvane..." rather than "~VORN.INI...".
    bool settings = std::strcmp(name, ownFile) == 0;
    char number[24] = "";
    if (identity != 0)
        std::snprintf(number, sizeof number, ".%llu", static_cast<unsigned long long>(identity));
    int length = std::snprintf(temp, size, "%.*s~%s%s%s.tmp", static_cast<int>(directory), real,
                               settings ? "parvane" : name, number, settings ? "" : ".parvane");
    return length >= 0 && static_cast<std::size_t>(length) < size;
}

StoreFailure::Type WritePrivateProfileString(const char* section, const char* key,
                                             const char* value, const char* file,
                                             const char* ownFile) {
    char header[HeaderSize];
    // The reader couldn't find such a section, key or value either.
    if (!BuildHeader(header, section) || !CanStore(section, key, value))
        return StoreFailure::NotStorable;

    Target target;
    StoreFailure::Type failure = OpenLocked(file, &target);
    if (failure == StoreFailure::None) {
        failure = Store(target, ownFile, header, section, key, value);
        // A file this store made holds nobody's settings: it goes again,
        // while the lock still keeps other copies out.
        if (failure != StoreFailure::None && target.created) files::Remove(target.real);
        // The value is on the disk by now, in place or in the new file: a
        // close that fails can't take it back.
        if (fclose(target.stream) != 0 && failure == StoreFailure::None)
            failure = StoreFailure::NotClosed;
    }
    return failure;
}

}  // namespace parvane
