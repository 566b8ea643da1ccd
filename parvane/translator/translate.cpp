#include "parvane/translator/translate.h"

#include <cerrno>
#include <cstring>

#include "parvane/console/screens.h"
#include "parvane/parvane.h"
#include "parvane/streams/streams.h"

namespace parvane {

FILE* hInFile;
FILE* hOutFile;

namespace {

// The wait line that follows every transmit line.
constexpr char WaitLine[] = "WAITFOR \"FOS >\"\n";

const char* const HeaderLines[] = {
    "PROC MAIN\n",
    "TRANSMIT \"5^M\"\n",
    "WAITFOR \"FOS >\"\n",
};

const char* const FooterLines[] = {
    "TRANSMIT \"X^M\"\n",  "WAITFOR \"FOS\"\n", "TRANSMIT \"9^M\"\n",
    "WAITFOR \"FOS >\"\n", "TRANSMIT \"C\"\n",  "ENDPROC\n",
};

const char* const FileErrorText = "Check File Names And Access Levels Before Trying Again.";

// State of one run.
char LookAhead;
long LookAheadResult;
bool Stop;
bool WriteFailed;
Translation Result;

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
        NoteFailure("reading %s: %s", InputFile, std::strerror(StreamError(hInFile)));
        ok = false;
    }
    CloseStream(hInFile);  // nothing was written to it
    if (CloseStream(hOutFile) == EOF) {
        NoteFailure("writing %s: %s", OutputFile, std::strerror(errno));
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
    hOutFile = nullptr;
    hInFile = fopen(InputFile, "r");
    if (!hInFile) {
        NoteFailure("%s: %s", InputFile, std::strerror(errno));
        return false;
    }
    if (!files::IsRegularFile(hInFile)) {
        NoteFailure("%s is not a regular file", InputFile);
        return false;
    }
    if (ScriptWouldDestroy()) return false;
    hOutFile = fopen(OutputFile, "w");
    if (!hOutFile) NoteFailure("%s: %s", OutputFile, std::strerror(errno));
    return hOutFile != nullptr;
}

void Write(const char* text) {
    if (WriteToFile(hOutFile, text) != 0) WriteFailed = true;
}

Translation ReportFileError() {
    CloseStreams();
    Stop = true;
    MessageBox(FileErrorText, "File Error");
    return Result = Translation::FileError;
}

// The next character, read and stepped back over. When the buffer holds it
// one byte from the position, the read would pass that one byte and the
// step back undo it: that is answered from the buffer without either.
inline void DoLookAhead() {
    int waiting = fpeekc(hInFile);
    if (waiting != EOF) {
        LookAhead = static_cast<char>(waiting);
        LookAheadResult = 1;
        return;
    }
    LookAheadResult = _lread(hInFile, &LookAhead, 1);
    _llseek(hInFile, -1, 1);
}

// The transmit line: "TRANSMIT \"", the bid line, "^M\"\n". The bid line is
// read straight into its place behind the prefix, which stays in the buffer.
constexpr char TransmitPrefix[] = "TRANSMIT \"";
constexpr char TransmitSuffix[] = "^M\"\n";
constexpr int PrefixLength = sizeof TransmitPrefix - 1;
constexpr int SuffixLength = sizeof TransmitSuffix - 1;
char Transmit[PrefixLength + LineSize + SuffixLength] = "TRANSMIT \"";

// The same two script lines around a plain bid line copied straight from
// the bid sheet's buffer into the script's.
constexpr LineFrame TransmitFrame = FrameOf(TransmitPrefix, {TransmitSuffix, WaitLine});

void ConvertBidLine() {
    if (!fcopyline(hInFile, hOutFile, TransmitFrame)) {
        long length;
        char* bid = ReadToEndOfLine(hInFile, Transmit + PrefixLength, &length);
        std::memcpy(bid + length, TransmitSuffix, sizeof TransmitSuffix);
        if (WriteToFile(hOutFile, Transmit, PrefixLength + length + SuffixLength) != 0)
            WriteFailed = true;
        if (WriteToFile(hOutFile, WaitLine, sizeof WaitLine - 1) != 0) WriteFailed = true;
    }
    DoLookAhead();
}

// Hands the script to the compiler, which runs in place of this program.
// Returns only when the compiler could not be started, after telling so.
void CompileStep() {
    StatusLine("Compiling...", "This procedure only runs DOS compilers!");
    execl(CompileFile, CompileFile, OutputFile, static_cast<char*>(nullptr));
    NoteFailure("the compiler %s could not be started: %s", CompileFile, std::strerror(errno));
    Result = Translation::CompilerNotStarted;
    Stop = true;
    MessageBox(FileErrorText, "File Error");
}

// Writes the footer and closes both streams; false when the run ended on a
// message screen.
bool Finish() {
    StatusLine("Adding footer to output file...", "This is the last step.");
    for (const char* line : FooterLines) Write(line);
    // This also catches a read error of the bid sheet, which would otherwise
    // pass for its end.
    if (!CloseStreams()) {
        ReportFileError();
        return false;
    }
    if (CompileYN == 1) {
        CompileStep();
        return false;
    }
    StatusLine("Finished!", "Exiting this window.");
    Stop = true;
    return true;
}

// Input that ends at this prompt answers no: a run still going is aborted.
void PausePrompt(bool finished) {
    StatusLine("Processed Paused", "Do you want to continue [Y/N]?");
    if (ReadYesNo()) {
        StatusLine("Resuming...", "Resuming previous action before pause.");
        return;
    }
    if (!finished) {
        CloseStream(hInFile);
        CloseStream(hOutFile);  // a script without its footer is incomplete anyway
        Result = Translation::Aborted;
    }
    Stop = true;
}

}  // namespace

Translation Translate() {
    ForgetFailures();
    Stop = false;
    WriteFailed = false;
    Result = Translation::Finished;
    if (!OpenStreams()) return ReportFileError();
    StatusLine("Writing Header To File...", "This puts a header on the ASP.");
    for (const char* line : HeaderLines) Write(line);
    DoLookAhead();
    StatusLine("Converting File...", "This converts input to ASP.");
    while (!Stop) {
        bool finished = LookAheadResult < 1;
        if (finished) {
            // A message screen leaves its key for the menu, not for the prompt.
            if (!Finish()) return Result;
        } else {
            ConvertBidLine();
            if (WriteFailed) return ReportFileError();
        }
        if (kbhit()) PausePrompt(finished);
    }
    return Result;
}

}  // namespace parvane
