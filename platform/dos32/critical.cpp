// The program's INT 23h and INT 24h handlers: real-mode code in a block of
// DOS memory, since DOS calls them in real mode, where the program's own
// code can't run. The block holds the code and what it notes; the program
// reads the notes through the block's selector.
#include "platform/dos32/critical.h"

#include "platform/dos/errors.h"

#include <dpmi.h>
#include <errno.h>
#include <sys/farptr.h>
#include <sys/movedata.h>

#include <cstdlib>

namespace dos32 {

namespace {

// Where the pieces lie in the block.
constexpr unsigned CriticalEntry = 0x00;
constexpr unsigned BreakEntry = 0x10;
constexpr unsigned CodeNote = 0x20;   // word: DI as DOS gave it, the error code in its low byte
constexpr unsigned CountNote = 0x22;  // word: critical errors so far
constexpr unsigned BreakNote = 0x24;  // byte: 1 once Ctrl-C or Ctrl-Break came
constexpr int BlockParagraphs = 3;

// clang-format off
const unsigned char HandlerCode[] = {
    // INT 24h: note the error code and count it, answer "fail" (AL = 3):
    // DOS then fails the call that met the error, with DOS error 83.
    0x2E, 0x89, 0x3E, 0x20, 0x00,        // mov cs:[CodeNote], di
    0x2E, 0xFF, 0x06, 0x22, 0x00,        // inc word cs:[CountNote]
    0xB0, 0x03,                          // mov al, 3
    0xCF,                                // iret
    0x90, 0x90, 0x90,
    // INT 23h, and INT 1Bh (the BIOS's Ctrl-Break): note the key; IRET
    // tells DOS to go on with the call.
    0x2E, 0xC6, 0x06, 0x24, 0x00, 0x01,  // mov byte cs:[BreakNote], 1
    0xCF,                                // iret
    0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90,
    0x00, 0x00, 0x00, 0x00, 0x00,        // the notes, all zero
};
// clang-format on
static_assert(sizeof HandlerCode == BreakNote + 1);
static_assert(sizeof HandlerCode <= BlockParagraphs * 16);

constexpr int CriticalVector = 0x24;
constexpr int BreakVector = 0x23;
constexpr int BiosBreakVector = 0x1B;

int g_selector = 0;  // the block, once allocated
int g_segment = 0;
bool g_caught = false;
__dpmi_raddr g_old_critical;
__dpmi_raddr g_old_break;
__dpmi_raddr g_old_bios_break;

bool MakeBlock() {
    if (g_selector != 0) return true;
    int selector = 0;
    int segment = __dpmi_allocate_dos_memory(BlockParagraphs, &selector);
    if (segment == -1) return false;
    dosmemput(HandlerCode, sizeof HandlerCode, static_cast<unsigned long>(segment) * 16);
    g_selector = selector;
    g_segment = segment;
    return true;
}

void PointVector(int vector, unsigned offset) {
    __dpmi_raddr handler;
    handler.offset16 = static_cast<unsigned short>(offset);
    handler.segment = static_cast<unsigned short>(g_segment);
    __dpmi_set_real_mode_interrupt_vector(vector, &handler);
}

unsigned short Note(unsigned offset) {
    return _farpeekw(static_cast<unsigned short>(g_selector), offset);
}

// At the end the vectors go back, then the block.
void AtExit() {
    ReleaseDosInterrupts();
    if (g_selector != 0) __dpmi_free_dos_memory(g_selector);
    g_selector = 0;
}

// Catches both from the start, before the first file is opened.
struct AtStart {
    AtStart() {
        CatchDosInterrupts();
        std::atexit(AtExit);
    }
} g_at_start;

}  // namespace

// Without DOS memory for the block, DOS's own handlers stay.
void CatchDosInterrupts() {
    if (g_caught || !MakeBlock()) return;
    __dpmi_get_real_mode_interrupt_vector(CriticalVector, &g_old_critical);
    __dpmi_get_real_mode_interrupt_vector(BreakVector, &g_old_break);
    __dpmi_get_real_mode_interrupt_vector(BiosBreakVector, &g_old_bios_break);
    PointVector(CriticalVector, CriticalEntry);
    PointVector(BreakVector, BreakEntry);
    PointVector(BiosBreakVector, BreakEntry);
    g_caught = true;
}

void ReleaseDosInterrupts() {
    if (!g_caught) return;
    __dpmi_set_real_mode_interrupt_vector(CriticalVector, &g_old_critical);
    __dpmi_set_real_mode_interrupt_vector(BreakVector, &g_old_break);
    __dpmi_set_real_mode_interrupt_vector(BiosBreakVector, &g_old_bios_break);
    g_caught = false;
}

// Function 0Bh has DOS look for a Ctrl-C on the console, also with BREAK
// OFF and with standard input redirected, and call INT 23h for it.
bool TakeBreak() {
    if (!g_caught) return false;
    __dpmi_regs regs{};
    regs.x.ax = 0x0B00;
    __dpmi_int(0x21, &regs);
    if (_farpeekb(static_cast<unsigned short>(g_selector), BreakNote) == 0) return false;
    _farpokeb(static_cast<unsigned short>(g_selector), BreakNote, 0);
    return true;
}

unsigned CriticalErrors() { return g_selector != 0 ? Note(CountNote) : 0; }

void ExplainFailure(unsigned count) {
    if (CriticalErrors() != count) errno = msdos::CriticalErrno(Note(CodeNote) & 0xFF);
}

}  // namespace dos32

// Arguments reach the program as typed. DJGPP's start-up would expand
// wildcards in them, and look at the disks they name, before the handlers
// above are in place; DOS programs leave that to themselves.
extern "C" char** __crt0_glob_function(char*) { return nullptr; }
