// DOS's words for its critical errors, as DOS itself prints them, and for a
// name it would not keep.
#include "platform/dos/errors.h"

namespace msdos {

namespace {

// By critical error code.
const char* const CriticalTexts[CriticalErrorCodes] = {
    "Disk is write-protected",
    "Unknown drive",
    "Drive not ready",
    "Unknown command to the drive",
    "Data error (CRC)",
    "Bad request to the drive",
    "Seek error",
    "Unknown disk format",
    "Sector not found",
    "Printer out of paper",
    "Write fault",
    "Read fault",
    "General failure",
};

}  // namespace

int CriticalErrno(unsigned code) {
    if (code >= static_cast<unsigned>(CriticalErrorCodes))
        code = CriticalErrorCodes - 1;  // "General failure"
    return CriticalErrnoBase + static_cast<int>(code);
}

const char* ErrorText(int error) {
    const char* text = nullptr;
    if (error == BadCharacterErrno)
        text = "Invalid character in file name";
    else if (error >= CriticalErrnoBase && error < CriticalErrnoBase + CriticalErrorCodes)
        text = CriticalTexts[error - CriticalErrnoBase];
    return text;
}

}  // namespace msdos
