// VORN.INI's bytes as the program's settings writer leaves them, for
// byte-exact checks and for files a test starts from: every line ends in
// CR LF CR.
#pragma once

#include <initializer_list>
#include <string>

namespace settings_file {

// The lines, each with the writer's CR LF CR end.
std::string Written(std::initializer_list<std::string> lines);

// The file with all four settings, stored in the order of the configuration
// menu's items: [FilePaths] InputFile, OutputFile, [Compile] CompileYN,
// CompileFile.
std::string Settings(const std::string& input, const std::string& output,
                     const std::string& compileYN, const std::string& compiler);

// The names in directory that a store's temporary file may have: "~", a
// name, ".tmp" in any case ("~parvane.8127.tmp", "~b.ini.33.parvane.tmp",
// "~PARVANE.TMP"), sorted and each followed by a blank; empty when there
// is none.
std::string TemporaryFilesIn(const std::string& directory);

}  // namespace settings_file
