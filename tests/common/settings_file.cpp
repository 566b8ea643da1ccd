#include "common/settings_file.h"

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

}  // namespace settings_file
