// The message screens the tests wait for, as the terminal shows them: the
// title, the text, and the prompt that waits for a key.
#pragma once

#include <string>

namespace parvane::e2e {

constexpr const char* ScreenEnd = "Press any key to continue... ";

inline const std::string FileErrorScreen =
    "-[File Error]-\r\nCheck File Names And Access Levels Before Trying Again.\r\n" +
    std::string(ScreenEnd);

// A store the settings file refused: it could not be opened for writing.
inline const std::string SettingsNotStored =
    "-[File Error]-\r\nCannot store the setting in VORN.INI. Check the file's name and "
    "access rights.\r\n" +
    std::string(ScreenEnd);

}  // namespace parvane::e2e
