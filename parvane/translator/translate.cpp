#include "parvane/translator/translate.h"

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
    "TRANSMIT \"X^M\"\n", "WAITFOR \"FOS\"\n",   "TRANSMIT \"9^M\"\n",
    "WAITFOR \"FOS >\"\n", "TRANSMIT \"C\"\n",   "ENDPROC\n",
};

const char* const FileErrorText = "Check File Names And Access Levels Before Trying Again.";

// State of one run.
char LookAhead;
long LookAheadResult;
bool Stop;
bool WriteFailed;

void CloseStream(FILE*& stream) {
    if (stream && fclose(stream) == EOF) WriteFailed = true;
    stream = nullptr;
}

// The script may not name a file the user keeps: the bid sheet, the
// settings file or the compiler, under any name.
bool ScriptWouldDestroy() {
    return SameFile(hInFile, OutputFile) || SameFileName(OutputFile, SettingsFile) ||
           SameFileName(OutputFile, CompileFile);
}

// Opens the bid sheet, then the script. The script is opened only for a bid
// sheet that opened and is a regular file, since opening it for writing
// empties it: a refused run leaves an old script as it was.
bool OpenStreams() {
    hOutFile = nullptr;
    hInFile = fopen(InputFile, "r");
    if (!hInFile) return false;
    if (!IsRegularFile(hInFile) || ScriptWouldDestroy()) return false;
    hOutFile = fopen(OutputFile, "w");
    return hOutFile != nullptr;
}

void Write(const char* text) {
    if (WriteToFile(hOutFile, text) != 0) WriteFailed = true;
}

void ReportFileError() {
    CloseStream(hInFile);
    CloseStream(hOutFile);
    ExitStatus = ExitFileError;
    Stop = true;
    MessageBox(FileErrorText, "File Error");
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
        if (WriteToFile(hOutFile, Transmit, PrefixLength + length + SuffixLength) != 0) WriteFailed = true;
        if (WriteToFile(hOutFile, WaitLine, sizeof WaitLine - 1) != 0) WriteFailed = true;
    }
    DoLookAhead();
}

// Hands the script to the compiler, which runs in place of this program.
// Returns only when the compiler could not be started, after telling so.
void CompileStep() {
    StatusLine("Compiling...", "This procedure only runs DOS compilers!");
    execl(CompileFile, CompileFile, OutputFile, static_cast<char*>(nullptr));
    ExitStatus = ExitCompilerNotStarted;
    Stop = true;
    MessageBox(FileErrorText, "File Error");
}

// Writes the footer and closes both streams; false when the run ended on a
// message screen.
bool Finish() {
    StatusLine("Adding footer to output file...", "This is the last step.");
    for (const char* line : FooterLines) Write(line);
    // A read error in the bid sheet would otherwise pass for its end.
    if (ferror(hInFile)) WriteFailed = true;
    CloseStream(hOutFile);
    CloseStream(hInFile);
    if (WriteFailed) {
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

void PausePrompt(bool finished) {
    // Should input end at this prompt, a run still going counts as aborted.
    if (!finished) ExitStatus = ExitAborted;
    StatusLine("Processed Paused", "Do you want to continue [Y/N]?");
    if (ReadYesNo()) {
        if (!finished) ExitStatus = ExitDone;
        StatusLine("Resuming...", "Resuming previous action before pause.");
        return;
    }
    if (!finished) {
        CloseStream(hInFile);
        CloseStream(hOutFile);
    }
    Stop = true;
}

}  // namespace

void Translate() {
    Stop = false;
    WriteFailed = false;
    ExitStatus = ExitDone;
    if (!OpenStreams()) {
        ReportFileError();
        return;
    }
    StatusLine("Writing Header To File...", "This puts a header on the ASP.");
    for (const char* line : HeaderLines) Write(line);
    DoLookAhead();
    StatusLine("Converting File...", "This converts input to ASP.");
    while (!Stop) {
        bool finished = LookAheadResult < 1;
        if (finished) {
            // A message screen leaves its key for the menu, not for the prompt.
            if (!Finish()) return;
        } else {
            ConvertBidLine();
            if (WriteFailed) {
                ReportFileError();
                return;
            }
        }
        if (kbhit()) PausePrompt(finished);
    }
}

}  // namespace parvane
