// What a system side provides: everything the shared layer asks of POSIX,
// Windows or DOS, on this one page. A new system is a folder of platform/
// that defines each function below in namespace sys, and a side.h there
// with its sizes (see the end); nothing else in the tree needs to know it.
//
// Names the user typed or stored are DOS names: a backslash separates
// folders, on every system. A real name (OpenRealName, ResolveLinks) is the
// system's own spelling and is used as it stands. Failures set errno.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

// The sizes and switches of this build's side (see the end of this page).
#include PARVANE_SIDE_H

namespace dosfile {
struct FILE;
}

// What a console device gives, in the console layer's own names.
namespace conio {
namespace keys {

// What reading a key gives: a key with its code, or no key, because the
// screen was lost before one came (the console draws it again and reads
// on) or because the input has ended. A type of its own, so that neither
// can pass for a key code, nor for getch's EOF.
class KeyRead {
public:
    static KeyRead Key(unsigned char code) { return KeyRead(Outcome::Key, code); }
    static KeyRead ScreenLost() { return KeyRead(Outcome::ScreenLost, 0); }
    static KeyRead Ended() { return KeyRead(Outcome::Ended, 0); }

    bool IsKey() const { return outcome_ == Outcome::Key; }
    bool IsScreenLost() const { return outcome_ == Outcome::ScreenLost; }
    bool IsEnded() const { return outcome_ == Outcome::Ended; }
    // The key's code, 0 to 255; 0 for the outcomes that are no key.
    unsigned char Code() const { return code_; }

    friend bool operator==(KeyRead a, KeyRead b) {
        return a.outcome_ == b.outcome_ && a.code_ == b.code_;
    }
    friend bool operator!=(KeyRead a, KeyRead b) { return !(a == b); }

private:
    struct Outcome {
        enum Type { Key, ScreenLost, Ended };
    };
    KeyRead(Outcome::Type outcome, unsigned char code) : outcome_(outcome), code_(code) {}

    Outcome::Type outcome_;
    unsigned char code_;
};

// What waiting for a key gives: a key is there (and not read yet), or the
// screen was lost first, or the input has ended.
namespace KeyWait {
enum Type { KeyWaiting, ScreenLost, Ended };
}

}  // namespace keys

// How a data byte that is no printable ASCII goes out. A screen shows every
// byte as its glyph; output that is no screen (a file, a pipe) gets '?' for
// a control or DEL, whatever the system, so that no data byte breaks a line,
// marks a screen or acts on what reads the text later, and a byte above 127
// as its glyph in the output's character set.
namespace Glyphs {
enum Type {
    Utf8Screen,  // a screen that takes UTF-8: each byte's glyph in UTF-8
    Utf8Text,    // no screen, UTF-8: '?' for controls, above 127 the glyph in UTF-8
    Cp437Text,   // no screen, code page 437: '?' for controls, above 127 the byte itself
    Ascii,       // a screen or text without either: '?' for each
};
}

}  // namespace conio

namespace sys {

// ---------------------------------------------------------------- the console

// The screen, keyboard and speaker of the process's own console, the same on
// every system (conio/conio.h has the functions over it). Tests put a
// scripted one in its place.
class ConsoleDevice {
public:
    virtual ~ConsoleDevice() {}
    // Shows bytes made by the display: printable ASCII, the glyphs of
    // GlyphForm(), LF, CR, BS and BEL, and, when Columns() is not 0, the
    // cursor sequences "ESC [ A" (up one row) and "ESC [ n G" (to column n,
    // from 1).
    virtual void Write(const char* text, std::size_t length) = 0;
    // Clears the screen and homes the cursor.
    virtual void Clear() = 0;
    // Blocks for a key and returns it as a DOS keyboard gives it (keys.h);
    // or returns that the screen was lost first, or that input has ended
    // (and then at every later call).
    virtual conio::keys::KeyRead ReadKey() = 0;
    // Whether a key is there now; returns at once. It may cost a system
    // call: kbhit spaces the calls.
    virtual bool KeyWaiting() = 0;
    // Blocks until a key is there, and reads nothing; or returns that the
    // screen was lost first, or that input has ended.
    virtual conio::keys::KeyWait::Type WaitKey() = 0;
    // True when no key will come any more (a file of keys is at its end);
    // returns at once.
    virtual bool NoMoreKeys() { return false; }
    // Starts a tone of that many hertz; 0 ends it.
    virtual void Tone(unsigned hertz) = 0;
    // Waits that many milliseconds; keys pressed meanwhile stay queued.
    virtual void Sleep(unsigned milliseconds) = 0;
    // A steady clock in milliseconds, by which kbhit spaces its questions:
    // read every few tests, so it must be cheap; a few milliseconds coarse
    // is enough.
    virtual unsigned long long ClockMs() = 0;
    // The screen's width in columns, asked at every clear and redraw; 0 when
    // the output is no screen that wraps (a file, a pipe, a dumb terminal).
    virtual int Columns() { return 0; }
    // How bytes from files and keys that are no printable ASCII go out.
    virtual conio::Glyphs::Type GlyphForm() { return conio::Glyphs::Ascii; }
    // Whether the screen's content was lost since the last call (the
    // program resumed after a stop, the window was resized): true once, as
    // the call takes the news. The console then draws the screen again.
    virtual bool TakeScreenLost() { return false; }
};

// The device over the process's own console, set up on first use: the
// process's start-up work for its console runs there. Lives as long as the
// process.
ConsoleDevice& Console();

// Gives that console back (before another program runs) and takes it
// again. Nothing happens before the first use. The console layer tells the
// side whether the cursor stands at a line's start (conio::ConsoleAtLineStart,
// async-signal-safe), so that a way out of the program ends a line begun.
void SuspendConsole();
void ResumeConsole();

// ---------------------------------------------------------------- files by handle
//
// What the text streams read and write through: files as bytes, with no
// translation and no buffering of their own, each call one call of the
// system.

// A POSIX or DOS descriptor, or a Windows HANDLE.
typedef std::intptr_t Handle;
const Handle NoHandle = -1;

// Open flags.
enum OpenFlags {
    OpenRead = 1 << 0,
    OpenWrite = 1 << 1,
    OpenCreate = 1 << 2,     // create a missing file
    OpenTruncate = 1 << 3,   // empty an existing file
    OpenExclusive = 1 << 4,  // with OpenCreate: fail when the name exists (also as a link);
                             // the new file is the owner's alone
    OpenRealName = 1 << 5,   // the path is a real name
};

// Opens path. A directory is refused (EISDIR); opening a FIFO for reading
// does not wait for a writer. A file that OpenExclusive created is removed
// again when a check after its creation fails. NoHandle on failure.
Handle Open(const char* path, unsigned flags);

// Reads up to size bytes at the file's offset: the count, 0 at the end,
// -1 on an error (EINTR when a signal interrupted it).
long Read(Handle file, void* buffer, std::size_t size);

// Writes up to size bytes at the file's offset: the count written, which
// may be fewer than size, even 0; -1 on an error.
long Write(Handle file, const void* buffer, std::size_t size);

// Moves the file's offset to an absolute byte offset.
bool Seek(Handle file, std::int64_t offset);

// The file's size in bytes; -1 on an error.
std::int64_t Size(Handle file);

bool Close(Handle file);

// Removes the file path names; with realName, path is a real name.
bool Remove(const char* path, bool realName = false);

// Waits about that many milliseconds.
void Pause(unsigned milliseconds);

// ---------------------------------------------------------------- files beyond streams
//
// What the program asks about files (files/files.h has them for the
// program): POSIX knows a file by device and inode, Windows by volume and
// file index, DOS by the full name it spells.

// True when path names the very file that stream has open, under whatever
// name (a link, "./", "..", another spelling). False when path names no file.
bool SameFile(dosfile::FILE* stream, const char* path);

// True when the stream's file is a regular file: not a directory, FIFO,
// socket or device.
bool IsRegularFile(dosfile::FILE* stream);

// True when the two paths name one existing file, under whatever names.
// False when either names no file.
bool SameFileName(const char* a, const char* b);

// What asking for a file's lock gave.
namespace LockState {
enum Type {
    Locked,  // this process holds the lock
    Busy,    // another holds it
    Failed,  // the system refused it (errno set)
};
}

// Asks once for the exclusive lock of the file that stream has open, and
// never waits. The lock keeps out other writers that ask for it, not
// readers, and ends when the stream is closed or the process ends, however
// it ends. Where the system has no locks (DOS without SHARE) it is Locked.
LockState::Type TryLock(dosfile::FILE* stream);

// The real name under which the file that path really lies: while the name
// is a symbolic link, its target, a relative target counting from the
// link's directory. The name found need not exist. Written to real (size
// characters, terminated); false when the links loop or a name doesn't fit
// (Windows: also in the code page that names are read in).
bool ResolveLinks(const char* path, char* real, std::size_t size);

// The length of a real name's directory part, its last separator included;
// 0 for a name alone (paths/paths.h has it for names spelt as DOS and
// Windows spell them).
std::size_t DirectoryLength(const char* real);

// Opens a real name as fopen does, for a caller that replaces that file
// with Replace and so may find it in the middle of a replace: where a
// replace leaves the name without a file for an instant, an open that finds
// no file there waits that instant out, and puts back an old file that a
// killed replace left aside (files/aside.h).
dosfile::FILE* OpenReplaceable(const char* real, const char* mode);

// True when the real name leads to the file that stream has open.
bool IsNamed(const char* real, dosfile::FILE* stream);

// A number that tells the file stream has open from every other file of its
// folder while it exists, or 0 where the system has none (DOS). False when
// the system can't say.
bool Identity(dosfile::FILE* stream, std::uint64_t* identity);

// Writes out what the stream holds and waits until the system has put the
// file's data on the disk. False when a write or the flush failed.
bool FlushToDisk(dosfile::FILE* stream);

// Gives the file that made has open what the file that model has open
// keeps besides its bytes: its permission bits (Windows, DOS: its
// attributes), its owner and group where allowed, its extended attributes
// where the file system has them. Without a model (nullptr): the bits this
// process gives a file it creates. False when any of it could not be given.
bool CopyFileMode(dosfile::FILE* made, dosfile::FILE* model);

// Removes what a writer that was killed left at a real name: a file (also
// one it had made read-only), or a symbolic link (removed, never followed).
// True when nothing stands there now; false when something else does (a
// directory, FIFO or device) or it could not be removed.
bool RemoveLeftover(const char* real);

// Puts the file named from in the place of the file named to (both real
// names in one directory), in one step: whoever opens to sees the one file
// or the other, never a mix (and, but for the instant of a replace aside,
// never none). The change is asked to reach the disk before the call
// returns. False (nothing changed) when the system refuses it; EEXIST where
// something that no replace left stands at the name aside (AsideName),
// which stays as it is.
bool Replace(const char* from, const char* to);

// The name beside a real name under which Replace stands the old file for
// an instant, where the system needs one (Windows, DOS; see files/aside.h),
// written to aside (size characters, terminated). False where there is none
// (POSIX) or it doesn't fit.
bool AsideName(const char* real, char* aside, std::size_t size);

// ---------------------------------------------------------------- starting a program

// Starts the program at path with the arguments (arguments[0] first, ended
// by a null pointer) in place of this one, or as a child whose end ends
// this program with its status; the streams are flushed and the console
// given back already. Returns only when the program could not be started,
// with the reason as an errno value.
int Start(const char* path, const char* const* arguments);

// What the usage says of the compile step on this system: one or two
// lines, each ending with a line feed.
const char* CompileStepText();

// What --version says on this system beneath the program's own lines: the
// notice that a runtime linked into the program asks for, each line ending
// with a line feed; "" where there is none.
const char* VersionNotice();

// ---------------------------------------------------------------- messages

// How this system's messages on standard error look: the name they begin
// with ("parvane", or "PARVANE" as DOS tools print theirs), the width of
// the screen they must fit in rows broken at a space (0: no breaks, one
// line per message), and whether the text may hold UTF-8 characters (a
// POSIX locale of UTF-8) or only ASCII.
const char* ProgramName();
int MessageColumns();
bool MessagesUtf8();

// This system's own words for an error number that the shared table of
// reasons lacks (messages/messages.cpp).
const char* OwnErrorText(int error);

// ---------------------------------------------------------------- sizes
//
// Each side's side.h (included above) defines, in namespace sys:
//   StreamBufferSize   bytes each text stream reads and writes at a time
//   DisplayKeptUnits   what the console keeps of a screen to draw it again,
//                      in glyphs and cursor moves (two bytes each)
//   DisplayOutputSize  bytes the console gathers for one write to the screen
//                      (16 at least)
// and may define PARVANE_WIDE_SCANS where the streams' 64-byte scans pay.

// ---------------------------------------------------------------- the rule
//
// How the shared code and the sides take a system's answer to a read or a
// write: an interrupted call is made again, and a write that moves no bytes
// means the file takes no more (ENOSPC, as DOS tells a full disk in no
// other way). Call is a function object: call(buffer, size) gives the
// count moved, or -1 (errno set).

// A read by call(buffer, size), made again while a signal interrupts it.
template <class Call>
long ReadBy(Call call, void* buffer, std::size_t size) {
    for (;;) {
        long got = call(buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Writes all size bytes by calls of call(bytes, count), each of which
// writes some; false (errno set) when that failed.
template <class Call>
bool WriteAllBy(Call call, const void* buffer, std::size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    while (size > 0) {
        long moved = call(bytes, size);
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) {
            if (moved == 0) errno = ENOSPC;
            return false;
        }
        bytes += moved;
        size -= static_cast<std::size_t>(moved);
    }
    return true;
}

}  // namespace sys
