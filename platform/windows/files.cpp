// Questions about files, answered by the file system: a file is its
// volume's serial number and its index on that volume, whatever the name
// (another case, "." or "..", a short name or a link) it was reached by.
// Then the lock, and the steps of replacing a file.
#include "platform/files/files.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/aside.h"
#include "platform/paths/paths.h"
#include "platform/windows/win32.h"

namespace sys {

using dosfile::FILE;
using files::PathLimit;

namespace {

HANDLE StreamHandle(FILE* stream) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fileno(stream)));
}

bool Identify(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileInformationByHandle(file, &info) != 0;
}

// Opens a name only to ask about the file it leads to (through links), for
// whoever else has it open. INVALID_HANDLE_VALUE when there is none.
HANDLE Look(const wchar_t* name) {
    return CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IdentifyName(const wchar_t* name, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE file = Look(name);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool known = Identify(file, info);
    CloseHandle(file);
    return known;
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool SameFile(FILE* stream, const char* path) {
    // A device name opens the device, never a file on disk.
    std::wstring name;
    if (windows::IsDeviceName(path) || !windows::Widen(path, name)) return false;
    BY_HANDLE_FILE_INFORMATION open{};
    if (!Identify(StreamHandle(stream), open)) return false;
    BY_HANDLE_FILE_INFORMATION other{};
    return IdentifyName(name.c_str(), other) && SameIdentity(open, other);
}

bool IsRegularFile(FILE* stream) {
    HANDLE file = StreamHandle(stream);
    if (GetFileType(file) != FILE_TYPE_DISK) return false;  // a device, pipe or console
    BY_HANDLE_FILE_INFORMATION info{};
    return Identify(file, info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool SameFileName(const char* a, const char* b) {
    if (windows::IsDeviceName(a) || windows::IsDeviceName(b)) return false;
    std::wstring name, other;
    if (!windows::Widen(a, name) || !windows::Widen(b, other)) return false;
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return IdentifyName(name.c_str(), first) && IdentifyName(other.c_str(), second) &&
           SameIdentity(first, second);
}

}  // namespace sys

// ---------------------------------------------------------------- the lock
//
// Windows: LockFileEx of the region both the Windows and the DOS side lock
// (files.h). Windows locks are mandatory: a locked byte can be neither read
// nor written through another handle, and the region lies far beyond the
// end of any settings file, where no reader ever reads.

namespace sys {

LockState::Type TryLock(FILE* stream) {
    OVERLAPPED at{};
    at.Offset = files::LockOffset;
    at.OffsetHigh = 0;
    constexpr DWORD Flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(StreamHandle(stream), Flags, 0, files::LockLength, 0, &at))
        return LockState::Locked;
    DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return LockState::Busy;
    windows::SetErrno(error);
    return LockState::Failed;
}

}  // namespace sys

// ---------------------------------------------------------------- replacing a file
//
// Windows: FlushFileBuffers, the file attributes, the final path of a
// handle, deleting a leftover, and a rename that may replace a file other
// handles still have open; without that, the replace through a name aside
// (aside.h). Real names and stored names are alike here: the system takes
// both slashes.

namespace sys {

namespace {

// The attributes a replacing file takes over from the file it replaces. The
// archive bit is the new file's own: it has just been written.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// FileRenameInfoEx of FILE_INFO_BY_HANDLE_CLASS (Windows 10 1607 on), which
// the headers declare only for later targets.
constexpr auto FileRenameInfoExClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Set once the system has said it has no POSIX renames, so that later
// replaces skip the attempt.
bool g_noPosixRename = false;

// A final path without its "\\?\" prefix, so that it reads as a name the
// user could have typed: "\\?\C:\dir" is "C:\dir", "\\?\UNC\host\share"
// is "\\host\share".
const wchar_t* WithoutPrefix(wchar_t* name) {
    if (std::wcsncmp(name, L"\\\\?\\UNC\\", 8) == 0) {
        name[6] = L'\\';
        return name + 6;
    }
    if (std::wcsncmp(name, L"\\\\?\\", 4) == 0) return name + 4;
    return name;
}

// Renames from over to with POSIX semantics: to may be open elsewhere (with
// FILE_SHARE_DELETE); its open handles keep the old file, the name gets the
// new one in one step. False with the system's error otherwise;
// ERROR_INVALID_PARAMETER and the like when the system or the file system
// has no such rename.
bool PosixRename(const wchar_t* from, const wchar_t* to) {
    std::size_t bytes = std::wcslen(to) * sizeof(wchar_t);
    std::size_t size = offsetof(FILE_RENAME_INFO, FileName) + bytes + sizeof(wchar_t);
    std::string block(size, '\0');
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, to, bytes + sizeof(wchar_t));
    HANDLE file = CreateFileW(from, DELETE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool renamed = SetFileInformationByHandle(file, FileRenameInfoExClass, info,
                                              static_cast<DWORD>(size)) != 0;
    DWORD error = renamed ? 0 : GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return renamed;
}

bool NoSuchRename(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_FUNCTION;
}

// A name that another handle keeps from changing now: the file is open
// without sharing its delete, or its delete is pending until a handle
// closes (another copy of the program about to close the file it replaced).
bool IsBusy(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

files::aside::Step::Type StepOf(bool done) {
    if (done) return files::aside::Step::Done;
    DWORD error = GetLastError();
    windows::SetErrno(error);
    return IsBusy(error) ? files::aside::Step::Busy : files::aside::Step::Failed;
}

// The attributes of what is no plain file: a directory, a link or junction.
constexpr DWORD NotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

// Gives the file a handle has open the attributes, its times as they are.
bool SetAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// The final path of the file a handle has open, as a name the user could
// have typed (see WithoutPrefix); false when the system gives none.
bool FinalPath(HANDLE file, std::wstring& out) {
    // Asked with no room, the call gives the size the name needs.
    constexpr DWORD FinalFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::wstring finalName(GetFinalPathNameByHandleW(file, nullptr, 0, FinalFlags), L'\0');
    DWORD length = finalName.empty() ? 0
                                     : GetFinalPathNameByHandleW(
                                           file, finalName.data(),
                                           static_cast<DWORD>(finalName.size()), FinalFlags);
    if (length == 0 || length >= finalName.size()) return false;
    out = WithoutPrefix(finalName.data());
    return true;
}

// True when a file's final path is only the full path of the name it was
// opened by: no link on the way, also where the system shows a link as the
// file it leads to (as wine shows a Unix link).
bool IsOwnPath(const wchar_t* name, const std::wstring& final) {
    std::wstring full;
    return windows::FullPathName(name, full) &&
           CompareStringOrdinal(full.c_str(), -1, final.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// True when a file's final path is that of the name it was opened by, in
// the folder the name's folder part leads to, however that is spelled (a
// short name, a link or junction on the way): no link at the name itself,
// also where the system shows one as the file it leads to (as wine shows
// a Unix link).
bool IsAtOwnName(const wchar_t* name, const std::wstring& final) {
    std::wstring full;
    if (!windows::FullPathName(name, full)) return false;
    if (CompareStringOrdinal(full.c_str(), -1, final.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
    std::size_t cut = full.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return false;
    HANDLE folder = Look(full.substr(0, cut + 1).c_str());  // the root with its backslash
    if (folder == INVALID_HANDLE_VALUE) return false;
    std::wstring there;
    bool found = FinalPath(folder, there);
    CloseHandle(folder);
    if (!found) return false;
    if (there.empty() || there.back() != L'\\') there += L'\\';
    there.append(full, cut + 1);
    return CompareStringOrdinal(there.c_str(), -1, final.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Readies a leftover that is no directory for its delete, by a handle to
// what the name leads to. A store killed after it gave its file the
// settings file's attributes may have left it read-only, which no delete
// overcomes: a plain file loses that attribute. A link is never changed,
// nor what it leads to. False when the name is a link that the system shows
// as the file it leads to (wine shows a Unix link so): its delete would
// delete that file.
bool ReadyForDelete(const wchar_t* name) {
    HANDLE file = CreateFileW(name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;  // the delete tells what is wrong
    BY_HANDLE_FILE_INFORMATION info{};
    std::wstring final;
    bool known = Identify(file, info) && FinalPath(file, final);
    bool own = !known || IsAtOwnName(name, final);
    if (known && own && (info.dwFileAttributes & NotPlain) == 0 &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        SetAttributes(file, info.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    CloseHandle(file);
    return own;
}

// True when a file, known by its handle's information, is the one a name
// leads to (through links).
bool IsFileOf(const BY_HANDLE_FILE_INFORMATION& info, const wchar_t* name) {
    BY_HANDLE_FILE_INFORMATION named{};
    return IdentifyName(name, named) && SameIdentity(info, named);
}

// True when one of the names the user keeps (files::KeepFiles) leads to
// the file.
bool IsKeptFile(const BY_HANDLE_FILE_INFORMATION& info) {
    return files::aside::IsKept([&](const char* kept) {
        std::wstring name;
        return !windows::IsDeviceName(kept) && windows::Widen(kept, name) &&
               IsFileOf(info, name.c_str());
    });
}

// What stands at the aside name of name, looked at by a handle that
// follows no link. A leftover is a plain file (no directory, no reparse
// point) whose final path is its own (wine shows a Unix link as the file it
// leads to, but with that file's final path), and which is not the file
// that name or a name the user keeps leads to (the same volume and file
// index: where a link passes for its target, that much still shows).
files::aside::Found::Type LookAside(const wchar_t* asideName, const wchar_t* name) {
    DWORD attributes = GetFileAttributesW(asideName);
    if (attributes == INVALID_FILE_ATTRIBUTES) return files::aside::Found::Nothing;
    if (attributes & NotPlain) return files::aside::Found::Other;
    HANDLE file = CreateFileW(asideName, FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return files::aside::Found::Nothing;
        return IsBusy(error) ? files::aside::Found::Busy : files::aside::Found::Other;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    std::wstring final;
    bool known = Identify(file, info);
    bool own = !FinalPath(file, final) || IsAtOwnName(asideName, final);
    CloseHandle(file);
    if (!known || !own || (info.dwFileAttributes & NotPlain) != 0)
        return files::aside::Found::Other;
    if (IsFileOf(info, name) || IsKeptFile(info)) return files::aside::Found::Other;
    return files::aside::Found::Leftover;
}

// The steps of the replace through a name aside: NAME.replaced~ beside
// NAME (windows::AsideName). Without POSIX renames a file that is open
// anywhere can't be replaced, and the settings writer itself holds the file
// it replaces open; an open file can be renamed, though.
struct Aside {
    using Name = std::wstring;
    static bool AsideName(const Name& name, Name& aside) {
        if (windows::AsideName(name.c_str(), aside)) return true;
        errno = ENAMETOOLONG;
        return false;
    }
    static bool Exists(const Name& name) {
        return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    static files::aside::Step::Type Move(const Name& from, const Name& to) {
        return StepOf(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0);
    }
    static files::aside::Found::Type Look(const Name& aside, const Name& name) {
        return LookAside(aside.c_str(), name.c_str());
    }
    // A read-only file loses that attribute first: no delete removes it.
    static files::aside::Step::Type Remove(const Name& name) {
        if (!ReadyForDelete(name.c_str())) {
            errno = EEXIST;
            return files::aside::Step::Failed;
        }
        if (DeleteFileW(name.c_str())) return files::aside::Step::Done;
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return files::aside::Step::Done;
        return StepOf(false);
    }
    static std::uint64_t NowMs() { return GetTickCount64(); }
    static void Pause() { Sleep(1); }
};

}  // namespace

bool FlushToDisk(FILE* stream) {
    if (fflush(stream) != 0) return false;
    if (FlushFileBuffers(StreamHandle(stream))) return true;
    windows::SetErrnoFromLastError();
    return false;
}

// Windows keeps no permission bits: what a file may be is its ACL, and a new
// file gets the ACL its directory passes on. What is taken over from the
// model is the attributes read-only, hidden, system and not-indexed. Not
// copied: an ACL set on the model by hand, its owner, its times and any
// alternate data streams. Without a model the new file keeps what the system
// gave it.
bool CopyFileMode(FILE* made, FILE* model) {
    if (!model) return true;
    BY_HANDLE_FILE_INFORMATION from{};
    BY_HANDLE_FILE_INFORMATION to{};
    if (!Identify(StreamHandle(model), from) || !Identify(StreamHandle(made), to)) {
        windows::SetErrnoFromLastError();
        return false;
    }
    DWORD wanted =
        (to.dwFileAttributes & ~KeptAttributes) | (from.dwFileAttributes & KeptAttributes);
    if (wanted == to.dwFileAttributes || SetAttributes(StreamHandle(made), wanted)) return true;
    windows::SetErrnoFromLastError();
    return false;
}

// The final path of the file a name leads to, through symbolic links and
// junctions anywhere in it, as the system reports it for an open handle. A
// name that leads to no file (also a link whose target is missing) is where
// a new file would go and stands as it is. So does a name whose final path
// is only its full path, so that an ordinary name stays the user's own. A
// final path with a character that no byte of the code page means has no
// real name: false, rather than the link's own name, in whose place a
// replace would put a file.
bool ResolveLinks(const char* path, char* real, std::size_t size) {
    std::wstring name;
    if (windows::IsDeviceName(path) || !windows::Widen(path, name))
        return paths::CopyName(path, real, size);
    HANDLE file = Look(name.c_str());
    if (file == INVALID_HANDLE_VALUE) return paths::CopyName(path, real, size);
    std::wstring final;
    bool found = FinalPath(file, final);
    CloseHandle(file);
    if (!found || IsOwnPath(name.c_str(), final)) return paths::CopyName(path, real, size);
    std::string narrow = windows::Narrow(final.c_str(), final.size());
    return !narrow.empty() && paths::CopyName(narrow.c_str(), real, size);
}

bool RemoveLeftover(const char* real) {
    std::wstring name;
    if (!windows::Widen(real, name)) return false;
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        return windows::SetErrno(error), false;
    }
    bool removed = false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        if (!ReadyForDelete(name.c_str())) return windows::SetErrno(ERROR_ALREADY_EXISTS), false;
        removed = DeleteFileW(name.c_str()) != 0;
    } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        removed = RemoveDirectoryW(name.c_str()) != 0;  // the link itself, not what it leads to
    } else {
        return windows::SetErrno(ERROR_ALREADY_EXISTS), false;
    }
    if (removed || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    return windows::SetErrnoFromLastError(), false;
}

std::size_t DirectoryLength(const char* real) { return paths::DosDirectoryLength(real); }

// Without one-step renames, a replace leaves the name without a file for
// an instant (aside.h). The opener of such a file waits that instant out,
// or puts back the old file that a killed replace left aside; nothing else
// ever looks at the aside name: a missing bid sheet is missing at once,
// whatever lies beside it.
FILE* OpenReplaceable(const char* real, const char* mode) {
    return files::aside::Open<Aside, FILE>(
        [&] { return files::OpenReal(real, mode); },
        [&](std::wstring& name) { return windows::Widen(real, name); });
}

bool IsNamed(const char* real, FILE* stream) { return SameFile(stream, real); }

bool AsideName(const char* real, char* aside, std::size_t size) {
    constexpr std::size_t Suffix = sizeof windows::AsideSuffix / sizeof windows::AsideSuffix[0];
    std::size_t length = std::strlen(real);
    if (length + Suffix > size) return false;
    std::memcpy(aside, real, length);
    for (std::size_t i = 0; i < Suffix; ++i)  // the suffix is ASCII, its terminator included
        aside[length + i] = static_cast<char>(windows::AsideSuffix[i]);
    return true;
}

bool Identity(FILE* stream, std::uint64_t* identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!Identify(StreamHandle(stream), info)) return windows::SetErrnoFromLastError(), false;
    *identity = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
}

bool Replace(const char* from, const char* to) {
    std::wstring source, target, full;
    if (!windows::Widen(from, source) || !windows::Widen(to, target)) return false;
    // A rename by handle needs the target's full name.
    if (!windows::FullPathName(target.c_str(), full)) return false;
    if (!g_noPosixRename) {
        if (PosixRename(source.c_str(), full.c_str())) return true;
        DWORD error = GetLastError();
        if (!NoSuchRename(error)) return windows::SetErrno(error), false;
        g_noPosixRename = true;
    }
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DWORD error = GetLastError();
    // Anything but "in use" is a real refusal.
    if (!IsBusy(error)) return windows::SetErrno(error), false;
    return files::aside::Replace<Aside>(source, target);
}

}  // namespace sys
