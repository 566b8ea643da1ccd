// The table of open files, one row per DOS handle.
#include "platform/dos/openfiles.h"

#include <cstring>

#include "platform/dos/calls.h"
#include "platform/files/files.h"

namespace msdos {

namespace {

// No attributes to give at the close.
const unsigned NoAttributes = 0xFFFF;

struct OpenFile {
    char name[sys::DosNameLimit];  // empty: not known
    bool locked;
    unsigned attributes;  // to give after the close, or NoAttributes
};
OpenFile g_open[sys::DosHandles];

bool Known(int handle) { return handle >= 0 && handle < sys::DosHandles; }

void Forget(int handle) {
    g_open[handle].name[0] = '\0';
    g_open[handle].locked = false;
    g_open[handle].attributes = NoAttributes;
}

}  // namespace

const char* OpenName(int handle) {
    return Known(handle) && g_open[handle].name[0] != '\0' ? g_open[handle].name : nullptr;
}

void Opened(int handle, const char* path) {
    if (!Known(handle)) return;
    Forget(handle);
    if (!FullName(path, g_open[handle].name)) g_open[handle].name[0] = '\0';
}

void Locked(int handle) {
    if (Known(handle)) g_open[handle].locked = true;
}

void GiveAtClose(int handle, unsigned attributes) {
    if (Known(handle)) g_open[handle].attributes = attributes;
}

void Closing(int handle) {
    if (!Known(handle) || !g_open[handle].locked) return;
    LockRegion(handle, files::LockOffset, files::LockLength, false);
    g_open[handle].locked = false;
}

bool Closed(int handle) {
    if (!Known(handle)) return true;
    bool given = true;
    if (g_open[handle].attributes != NoAttributes && g_open[handle].name[0] != '\0')
        given = SetAttributes(g_open[handle].name, g_open[handle].attributes);
    Forget(handle);
    return given;
}

}  // namespace msdos
