#include "support/workdir.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "parvane/console/configure.h"
#include "parvane/settings/settings.h"
#include "platform/platform.h"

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

void ResetSettings(std::initializer_list<PathValue> paths, int compile) {
    for (PathSetting& path : PathSettings) {
        path.value[0] = '\0';
        path.tooLong = false;
    }
    for (const PathValue& given : paths) {
        PathSetting* path = PathSettingOf(given.setting);
        if (path == nullptr) throw std::logic_error("ResetSettings: not a path setting");
        std::strncpy(path->value, given.value, static_cast<std::size_t>(path->limit));
        path->value[path->limit] = '\0';
    }
    CompileYN = compile;
}

std::string TemporaryNameOf(const char* path) {
    char real[files::PathLimit];
    char temp[files::PathLimit];
    if (!files::ResolveLinks(path, real, sizeof real)) return "";
    FILE* stream = files::OpenReal(real, "r");
    if (stream == nullptr) return "";
    std::uint64_t identity = 0;
    bool named = files::Identity(stream, &identity) &&
                 TemporaryFileName(real, identity, SettingsFile, temp, sizeof temp);
    fclose(stream);
    return named ? temp : "";
}

StoreFailure::Type StoreShowingFailure(const char* section, const char* key, const char* value,
                                       const char* file) {
    StoreFailure::Type failure = WritePrivateProfileString(section, key, value, file, SettingsFile);
    ShowStoreFailure(failure, file);
    return failure;
}

}  // namespace parvane::testing
