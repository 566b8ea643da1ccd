// The platform layer as the program sees it: the DOS console, DOS text
// streams and program execution, under their DOS names, and the program's
// own file helpers as files::SameFile, files::Lock, files::Replace, ...
#pragma once

#include "platform/conio/conio.h"
#include "platform/dosfile/dosfile.h"
#include "platform/files/files.h"
#include "platform/messages/messages.h"
#include "platform/process/process.h"

namespace parvane {

using conio::clrscr;
using conio::ConsoleEnd;
using conio::delay;
using conio::getch;
using conio::InputEnded;
using conio::kbhit;
using conio::kbwait;
using conio::NoMoreKeys;
using conio::nosound;
using conio::printf;
using conio::sound;
namespace keys = conio::keys;

using dosfile::fclose;
using dosfile::fcopyline;
using dosfile::fdataleft;
using dosfile::ferror;
using dosfile::FILE;
using dosfile::fopen;
using dosfile::fpeekc;
using dosfile::fprintf;
using dosfile::fputs;
using dosfile::fread;
using dosfile::freadline;
using dosfile::fseek;
using dosfile::fskipcr;
using dosfile::ftell;
using dosfile::fwrite;
using dosfile::O_BINARY;
using dosfile::O_TEXT;
using dosfile::setmode;
using dosfile::StreamError;
using dosfile::unlink;

// Same file? Regular file? Replacing a file safely: files::SameFile,
// files::Lock, files::Replace, ... (platform/files/files.h).

using process::CompileStepText;
using process::execl;
using process::VersionNotice;

// What the program says on standard error.
using messages::ErrorText;
using messages::MessageLimit;
using messages::ReportError;

}  // namespace parvane
