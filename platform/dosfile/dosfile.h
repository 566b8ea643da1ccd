// Buffered file streams with the DOS text conventions, over POSIX files.
//
// Text mode (the default):
//   - reading drops every CR byte wherever it stands, and a 0x1A byte ends
//     the data (nothing behind it is ever delivered);
//   - writing stores every LF as CR LF, all other bytes unchanged;
//   - positions, told and sought, are byte offsets in the file as stored.
// Binary mode ("b" in the mode, or setmode): bytes pass unchanged both ways.
//
// A read that delivers nothing leaves the position where it was: CR bytes
// in front of the end of the data are not consumed by a read that finds no
// character behind them.
//
// A backslash in a path is taken as a directory separator, as DOS paths use
// it. Directories can't be opened as streams.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>

namespace dos {

struct FILE;

// EOF and the origins SEEK_SET, SEEK_CUR, SEEK_END are the C library's.
constexpr int O_TEXT = 0x4000;
constexpr int O_BINARY = 0x8000;

// Modes "r", "w", "r+", "w+", each optionally with "b" (binary) and, for the
// "w" modes, "x": create exclusively, never through a symbolic link, readable
// and writable by the owner only. Returns nullptr (errno set) on failure.
FILE* fopen(const char* path, const char* mode);

// Flushes and closes; EOF when a write or the close failed, else 0.
int fclose(FILE* stream);

// Reads up to count items of size bytes; returns whole items delivered.
std::size_t fread(void* buffer, std::size_t size, std::size_t count, FILE* stream);
// Writes count items of size bytes; returns items accepted (count unless an
// error has occurred on the stream).
std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, FILE* stream);

// One character, or EOF at the end of the data.
int fgetc(FILE* stream);
// Reads characters up to and including a LF, at most size - 1 of them, and
// terminates them. nullptr when nothing was read (end of data).
char* fgets(char* buffer, int size, FILE* stream);
// Like fgets, but returns the count of characters stored (a line may hold
// NUL bytes); 0 at the end of the data. size must be at least 2.
std::size_t freadline(FILE* stream, char* buffer, std::size_t size);
// Writes a NUL-terminated text; EOF on error, else a non-negative value.
int fputs(const char* text, FILE* stream);
// Formats with %s, %c and %% and writes the result; EOF on error, else the
// count of characters formatted.
int fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Moves the position; whatever was read ahead is given up, but a move that
// stays inside the buffer does not read the file again. 0 on success.
int fseek(FILE* stream, long offset, int origin);
long ftell(FILE* stream);
void rewind(FILE* stream);

int fflush(FILE* stream);
int flushall();  // flushes every open stream; the count of streams
int ferror(FILE* stream);  // non-zero once a read or write has failed
int feof(FILE* stream);    // non-zero once a read has met the end of data
int fileno(FILE* stream);

// Switches a stream between O_TEXT and O_BINARY; returns the previous mode.
int setmode(FILE* stream, int mode);

// Consumes CR bytes up to the next character or the end of the data and
// returns the position then: the byte offset of the next line's first
// character when the stream stands at a line's start.
long fskipcr(FILE* stream);

// Non-zero when at least one more character can be read (CR bytes don't
// count, nothing behind a 0x1A counts). Moves nothing.
int fdataleft(FILE* stream);

// Cuts or extends the file of an open descriptor to size bytes.
int chsize(int fd, long size);

int unlink(const char* path);
int stat(const char* path, struct ::stat* info);
int fstat(int fd, struct ::stat* info);

// The POSIX path for a DOS-style path: backslashes become slashes.
// Writes at most size - 1 characters and terminates; false when cut.
bool NativePath(const char* path, char* out, std::size_t size);

}  // namespace dos
