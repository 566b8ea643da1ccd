#include "support/workdir.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "parvane/console/configure.h"
#include "parvane/parvane.h"

namespace parvane::testing {

WorkDir::WorkDir() : dir_("parvane"), here_(dir_.Path()) {}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
    struct ::stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

void ResetSettings(const char* input, const char* output, const char* compiler, int compile) {
    std::strncpy(InputFile, input, PathSize - 1);
    InputFile[PathSize - 1] = '\0';
    std::strncpy(OutputFile, output, PathSize - 1);
    OutputFile[PathSize - 1] = '\0';
    std::strncpy(CompileFile, compiler, PathSize - 1);
    CompileFile[PathSize - 1] = '\0';
    CompileYN = compile;
    InputFileTooLong = false;
    OutputFileTooLong = false;
    CompileFileTooLong = false;
}

std::string TemporaryNameOf(const char* path) {
    char real[files::PathLimit];
    char temp[files::PathLimit];
    if (!files::ResolveLinks(path, real, sizeof real)) return "";
    FILE* stream = files::OpenReal(real, "r");
    if (stream == nullptr) return "";
    std::uint64_t identity = 0;
    bool named =
        files::Identity(stream, &identity) && TemporaryFileName(real, identity, temp, sizeof temp);
    fclose(stream);
    return named ? temp : "";
}

StoreFailure StoreShowingFailure(const char* section, const char* key, const char* value,
                                 const char* file) {
    StoreFailure failure = WritePrivateProfileString(section, key, value, file);
    ShowStoreFailure(failure, file);
    return failure;
}

}  // namespace parvane::testing
