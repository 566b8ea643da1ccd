// The platform layer as the program sees it: the DOS console, DOS text
// streams and program execution, under their DOS names.
#pragma once

#include "platform/conio/conio.h"
#include "platform/dosfile/dosfile.h"
#include "platform/dosfile/files.h"
#include "platform/process/process.h"

namespace parvane {

using dos::clrscr;
using dos::delay;
using dos::getch;
using dos::kbhit;
using dos::kbwait;
using dos::nosound;
using dos::printf;
using dos::sound;
namespace keys = dos::keys;

using dos::FILE;
using dos::fclose;
using dos::fdataleft;
using dos::ferror;
using dos::fopen;
using dos::fprintf;
using dos::fputs;
using dos::fread;
using dos::freadline;
using dos::fseek;
using dos::fskipcr;
using dos::ftell;
using dos::IsRegularFile;
using dos::SameFile;
using dos::SameFileName;
using dos::fwrite;
using dos::setmode;
using dos::unlink;

// Replacing a file safely.
using dos::CopyFileMode;
using dos::FlushToDisk;
using dos::LockFile;
using dos::OpenReplaceable;
using dos::PathLimit;
using dos::ReplaceFile;
using dos::ResolveLinks;

using dos::execl;

}  // namespace parvane
