// What the program asks of the file system beyond reading and writing
// streams: whether two names mean one file, and what kind of file a stream
// has open. Each system answers in its own way (POSIX by device and inode).
#pragma once

#include "platform/dosfile/dosfile.h"

namespace dos {

// True when path names the very file that stream has open, under whatever
// name (a link, "./", "..", another spelling). False when path names no file.
bool SameFile(FILE* stream, const char* path);

// True when the stream's file is a regular file: not a directory, FIFO,
// socket or device.
bool IsRegularFile(FILE* stream);

}  // namespace dos

namespace dos {

// True when the two paths name one existing file, under whatever names (a
// link, "./", "..", backslashes). False when either names no file.
bool SameFileName(const char* a, const char* b);

}  // namespace dos
