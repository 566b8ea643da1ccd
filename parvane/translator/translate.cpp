#include "parvane/translator/translate.h"

#include <cerrno>
#include <cstring>

#include "parvane/console/screens.h"
#include "parvane/parvane.h"
#include "parvane/settings/settings.h"
#include "parvane/streams/streams.h"
#include "parvane/translator/frame.h"

namespace parvane {

namespace {

// The bid sheet and the script while a translation runs.
FILE* hInFile;
FILE* hOutFile;

// The wait line that follows every transmit line.
const char WaitLine[] = "WAITFOR \"FOS >\"\n";

// The script's first and last lines, each list ended by a null pointer.
const char* const HeaderLines[] = {
    "PROC MAIN\n",
    "TRANSMIT \"5^M\"\n",
    "WAITFOR \"FOS >\"\n",
    nullptr,
};

const char* const FooterLines[] = {
    "TRANSMIT \"X^M\"\n",
    "WAITFOR \"FOS\"\n",
    "TRANSMIT \"9^M\"\n",
    "WAITFOR \"FOS >\"\n",
    "TRANSMIT \"C\"\n",
    "ENDPROC\n",
    nullptr,
};

const char* const FileErrorText = "Check File Names And Access Levels Before Trying Again.";

// The state of one run beside its two streams, set anew by ResetRun.
struct RunState {
    RunState() : lookAhead(0), lookAheadResult(0), writeFailed(false) {}
    char lookAhead;        // the character the last look-ahead read
    long lookAheadResult;  // that read's result: at least 1 while bid lines follow
    bool writeFailed;      // a write of the script failed: the run ends in a File Error
};
RunState Run;

void ResetRun() {
    Run = RunState();
    hInFile = nullptr;
    hOutFile = nullptr;
}

// Closes a stream that may be open; EOF when a write or the close failed.
int CloseStream(FILE*& stream) {
    int result = stream ? fclose(stream) : 0;
    stream = nullptr;
    return result;
}

// Closes both streams, the bid sheet first, and notes a failed read of the
// bid sheet and a failed write or close of the script (the script's stream
// keeps the error of its first failed write). False when one failed.
bool CloseStreams() {
    bool ok = true;
    if (hInFile && ferror(hInFile)) {
        NoteFailure("reading %s: %s", InputFile, ErrorText(StreamError(hInFile)));
        ok = false;
    }
    CloseStream(hInFile);  // nothing was written to it
    if (CloseStream(hOutFile) == EOF) {
        NoteFailure("writing %s: %s", OutputFile, ErrorText(errno));
        ok = false;
    }
    return ok;
}

// The script may not name a file the user keeps: the bid sheet, the
// settings file or the compiler, under any name. Notes which one.
bool ScriptWouldDestroy() {
    const char* kept;
    const char* name;
    if (files::SameFile(hInFile, OutputFile)) {
        kept = "the bid sheet";
        name = InputFile;
    } else if (files::SameFileName(OutputFile, SettingsFile)) {
        kept = "the settings file";
        name = SettingsFile;
    } else if (files::SameFileName(OutputFile, CompileFile)) {
        kept = "the compiler";
        name = CompileFile;
    } else {
        return false;
    }
    NoteFailure("the script would replace %s %s", kept, name);
    return true;
}

// Opens the bid sheet, then the script. The script is opened only for a bid
// sheet that opened and is a regular file, since opening it for writing
// empties it: a refused run leaves an old script as it was.
bool OpenStreams() {
    hInFile = fopen(InputFile, "r");
    if (!hInFile) {
        NoteFailure("%s: %s", InputFile, ErrorText(errno));
        return false;
    }
    if (!files::IsRegularFile(hInFile)) {
        NoteFailure("%s is not a regular file", InputFile);
        return false;
    }
    if (ScriptWouldDestroy()) return false;
    hOutFile = fopen(OutputFile, "w");
    if (!hOutFile) NoteFailure("%s: %s", OutputFile, ErrorText(errno));
    return hOutFile != nullptr;
}

void Write(const char* text) {
    if (WriteToFile(hOutFile, text) != 0) Run.writeFailed = true;
}

void WriteLines(const char* const* lines) {
    for (; *lines; ++lines) Write(*lines);
}

// Closes what is open and shows the File Error screen, whose key stays for
// the menu; returns outcome.
Translation::Type ReportFileError(Translation::Type outcome = Translation::FileError) {
    CloseStreams();
    MessageBox(FileErrorText, "File Error");
    return outcome;
}

// The next character, read and stepped back over. When the buffer holds it
// one byte from the position, the read would pass that one byte and the
// step back undo it: that is answered from the buffer without either.
inline void DoLookAhead() {
    int waiting = fpeekc(hInFile);
    if (waiting != EOF) {
        Run.lookAhead = static_cast<char>(waiting);
        Run.lookAheadResult = 1;
        return;
    }
    Run.lookAheadResult = _lread(hInFile, &Run.lookAhead, 1);
    _llseek(hInFile, -1, 1);
}

// The transmit line: "TRANSMIT \"", the bid line, "^M\"\n". The bid line is
// read straight into its place behind the prefix, which stays in the buffer.
const char TransmitPrefix[] = "TRANSMIT \"";
const char TransmitSuffix[] = "^M\"\n";
const int PrefixLength = sizeof TransmitPrefix - 1;
const int SuffixLength = sizeof TransmitSuffix - 1;
char Transmit[PrefixLength + LineSize + SuffixLength] = "TRANSMIT \"";

// The same two script lines around a plain bid line copied straight from
// the bid sheet's buffer into the script's, made at the start of a run. The
// texts fit its blocks as stored: the prefix, which has no LF, as it is, the
// suffix and the wait line even were every byte a LF, stored as CR LF.
LineFrame TransmitFrame;
static_assert(PrefixLength <= dosfile::CopyFrontBlock &&
                  2 * (SuffixLength + sizeof WaitLine - 1) <= dosfile::CopyBackBlock,
              "the transmit line's texts fit the frame");

void ConvertBidLine() {
    if (!CopyLine(hInFile, hOutFile, TransmitFrame)) {
        long length;
        char* bid = ReadToEndOfLine(hInFile, Transmit + PrefixLength, &length);
        std::memcpy(bid + length, TransmitSuffix, sizeof TransmitSuffix);
        if (WriteToFile(hOutFile, Transmit, PrefixLength + length + SuffixLength) != 0)
            Run.writeFailed = true;
        if (WriteToFile(hOutFile, WaitLine, sizeof WaitLine - 1) != 0) Run.writeFailed = true;
    }
    DoLookAhead();
}

// Hands the script to the compiler, which runs in place of this program.
// Returns only when the compiler could not be started, after telling so.
Translation::Type CompileStep() {
    StatusLine("Compiling...", "This procedure only runs DOS compilers!");
    execl(CompileFile, CompileFile, OutputFile, static_cast<char*>(nullptr));
    NoteFailure("the compiler %s could not be started: %s", CompileFile, ErrorText(errno));
    MessageBox(FileErrorText, "File Error");
    return Translation::CompilerNotStarted;
}

// Writes the footer, closes both streams and compiles when CompileYN is 1.
// Finished once the "Finished!" screen is shown; any other outcome ended on
// a message screen.
Translation::Type Finish() {
    StatusLine("Adding footer to output file...", "This is the last step.");
    WriteLines(FooterLines);
    // This also catches a read error of the bid sheet, which would otherwise
    // pass for its end.
    if (!CloseStreams()) return ReportFileError();
    if (CompileYN == 1) return CompileStep();
    StatusLine("Finished!", "Exiting this window.");
    return Translation::Finished;
}

// Asks whether to go on; input that ends at this prompt answers no.
bool PausePrompt() {
    StatusLine("Processed Paused", "Do you want to continue [Y/N]?");
    if (!ReadYesNo()) return false;
    StatusLine("Resuming...", "Resuming previous action before pause.");
    return true;
}

// N at the pause prompt: the script stays without its footer, incomplete.
Translation::Type Abort() {
    CloseStream(hInFile);
    CloseStream(hOutFile);
    return Translation::Aborted;
}

}  // namespace

Translation::Type Translate() {
    ForgetFailures();
    ResetRun();
    TransmitFrame = FrameOf(TransmitPrefix, TransmitSuffix, WaitLine);
    if (NoteTooLongSettings()) return ReportFileError(Translation::SettingTooLong);
    if (!OpenStreams()) return ReportFileError();
    StatusLine("Writing Header To File...", "This puts a header on the ASP.");
    WriteLines(HeaderLines);
    DoLookAhead();
    StatusLine("Converting File...", "This converts input to ASP.");
    // The keyboard is tested after every bid line, and once more after the
    // "Finished!" screen, where either answer ends the run as it is.
    while (Run.lookAheadResult >= 1) {
        ConvertBidLine();
        if (Run.writeFailed) return ReportFileError();
        if (kbhit() && !PausePrompt()) return Abort();
    }
    // A message screen leaves its key for the menu, not for the prompt.
    Translation::Type outcome = Finish();
    if (outcome == Translation::Finished && kbhit()) PausePrompt();
    return outcome;
}

}  // namespace parvane
