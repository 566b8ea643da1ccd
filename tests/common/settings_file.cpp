/*
 * Builds the expected bytes of a settings file and lists leftover temporary files, so that tests
 * can compare both as plain strings. Settings only puts the four values behind their keys and
 * leaves the line ends to Written.
 */
#include "common/settings_file.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace settings_file {

std::string Written(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n\r";
    return bytes;
}

std::string Settings(const std::string& input, const std::string& output,
                     const std::string& compileYN, const std::string& compiler) {
    return Written({"[FilePaths]", "InputFile=" + input, "OutputFile=" + output, "[Compile]",
                    "CompileYN=" + compileYN, "CompileFile=" + compiler});
}

std::string TemporaryFilesIn(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            // Names of four characters or fewer get an empty tail, which can't match; this also
            // keeps substr in range.
            std::string tail = name.size() > 4 ? name.substr(name.size() - 4) : "";
            for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name[0] == '~' && tail == ".tmp") names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir gives the names in no fixed order.
    std::sort(names.begin(), names.end());
    std::string listed;
    for (const std::string& name : names) listed += name + " ";
    return listed;
}

}  // namespace settings_file
