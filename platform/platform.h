// The platform layer as the program sees it: the DOS console, DOS text
// streams and program execution, under their DOS names, and the program's
// own file helpers as files::SameFile, files::Lock, files::Replace, ...
#pragma once

#include "platform/conio/conio.h"
#include "platform/dosfile/dosfile.h"
#include "platform/dosfile/files.h"
#include "platform/process/messages.h"
#include "platform/process/process.h"

namespace parvane {

using dos::clrscr;
using dos::ConsoleEnd;
using dos::delay;
using dos::getch;
using dos::InputEnded;
using dos::kbhit;
using dos::kbwait;
using dos::NoMoreKeys;
using dos::nosound;
using dos::printf;
using dos::sound;
namespace keys = dos::keys;

using dos::fclose;
using dos::fcopyline;
using dos::fdataleft;
using dos::ferror;
using dos::FILE;
using dos::fopen;
using dos::fpeekc;
using dos::fprintf;
using dos::fputs;
using dos::FrameOf;
using dos::fread;
using dos::freadline;
using dos::fseek;
using dos::fskipcr;
using dos::ftell;
using dos::fwrite;
using dos::LineFrame;
using dos::O_BINARY;
using dos::O_TEXT;
using dos::setmode;
using dos::StreamError;
using dos::unlink;

// Same file? Regular file? Replacing a file safely.
namespace files = dos::files;

using dos::execl;

// What the program says on standard error.
using dos::ErrorText;
using dos::MessageLimit;
using dos::ReportError;

}  // namespace parvane
