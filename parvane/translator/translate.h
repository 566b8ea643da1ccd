// The bid-sheet translator.
#pragma once

namespace parvane {

// How a translation ended.
namespace Translation {
enum Type {
    Finished,            // the script is complete (also after a pause prompt that followed)
    Aborted,             // N at the pause prompt, or input ended there
    FileError,           // a file could not be opened, read or written, or would be destroyed
    CompilerNotStarted,  // the script is complete, the compiler could not be started
    SettingTooLong,      // a path setting was too long to be used; no file was opened
};
}

// Turns the bid sheet at InputFile into the script at OutputFile, then hands
// the script to the compiler when CompileYN is 1; does not return when the
// compiler started. A path setting that is too long to be used
// (PathSetting::tooLong) stops the run before any file is opened. What
// failed is noted (NoteFailure) for the batch run. The run's streams are
// closed when it returns.
Translation::Type Translate();

}  // namespace parvane
