// Replacing a file through a name aside, for a system whose rename won't
// put a file in the place of another (DOS), or not of one that is open
// (Windows without POSIX renames). Written once over a few steps that each
// such system provides (see Side below), and tested against a fake file
// system with a fault at every step.
//
// State diagram and cleanup. NAME is the file replaced, ASIDE the name the
// old file stands under meanwhile (Side::AsideName), NEW the new file:
//
//     [start]     NAME old    NEW new    ASIDE stale or none
//        |  a stale ASIDE goes: a replace left it that died before its end
//        |  (NAME is newer); while ASIDE is still busy (also when it stays
//        |  after its delete until another handle closes), tried again
//     [clear]     NAME old    NEW new
//        |  NAME moves to ASIDE; while busy, tried again up to AsideWait
//     [aside]     -           NEW new    ASIDE old
//        |  NEW moves to NAME; when that fails, ASIDE moves back to NAME
//     [in place]  NAME new               ASIDE old
//        |  ASIDE goes
//     [done]      NAME new
//
// A replace that fails before [aside] changed nothing. One that fails in
// [aside] puts the old file back and changes nothing either. One that dies
// in [aside] (a kill, a crash) leaves no NAME, the old file whole at ASIDE:
// Open (files::OpenReplaceable), which the file's own readers and writers
// open it with, waits the instant of [aside] out, then moves
// ASIDE back to NAME. One that dies
// in [in place] leaves a stale ASIDE, which the next replace removes. No
// other open ever looks at ASIDE.
//
// Only what a replace can have left at ASIDE is removed or moved back: a
// plain file, reached by that name alone, that is neither NAME's file nor
// one the user keeps (files::KeepFiles). Anything else there (a directory,
// a link, a device, the bid sheet under a second name) stays as it is: a
// replace fails then (errno EEXIST), and an opener finds no file.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace files {
namespace aside {

// What one step did.
namespace Step {
enum Type {
    Done,
    Busy,    // another handle keeps the name from changing now; may be tried again
    Failed,  // errno set
};
}

// How long a replace waits for a busy name (another copy of the program
// about to close the file it replaced before), and how long an open waits
// for a replace to end [aside], in milliseconds.
const std::uint64_t AsideWait = 1000;

// What stands at an aside name.
namespace Found {
enum Type {
    Nothing,
    Leftover,  // what a replace put there and may remove or move back
    Other,     // anything else, left as it is
    Busy,      // can't be looked at now (its delete waits for another handle)
};
}

// What a Side provides, as static members, over its Name type:
//   bool AsideName(const Name& name, Name& aside);  false (errno set): no room
//   bool Exists(const Name& name);                   a file or anything else
//   Found::Type Look(const Name& aside, const Name& name);
//                                                   what stands at name's
//                                                   aside name (see above),
//                                                   never following a link
//   Step::Type Move(const Name& from, const Name& to);  to a free name, on the disk
//   Step::Type Remove(const Name& name);            Done may leave the name
//                                                   until other handles close
//   std::uint64_t NowMs();                          a steady clock
//   void Pause();                                   a short wait

// The names files::KeepFiles was given, for a Side's Look: the index-th,
// nullptr past the last.
const char* KeptFile(std::size_t index);

// True when same(kept) holds for one of the names files::KeepFiles was
// given that is not empty: whether it names the file at an aside name.
// same is a function object.
template <class Same>
bool IsKept(Same same) {
    for (std::size_t i = 0; KeptFile(i) != nullptr; ++i) {
        const char* kept = KeptFile(i);
        if (kept[0] != '\0' && same(kept)) return true;
    }
    return false;
}

namespace detail {

// One try of the steps from [start] to [aside]: a leftover at the aside
// name goes, then name moves there.
template <class Side>
Step::Type TryMoveAside(const typename Side::Name& name, const typename Side::Name& aside) {
    switch (Side::Look(aside, name)) {
    case Found::Nothing: break;
    case Found::Other: errno = EEXIST; return Step::Failed;
    case Found::Busy: errno = EACCES; return Step::Busy;
    case Found::Leftover: {
        Step::Type removed = Side::Remove(aside);
        if (removed != Step::Done) return removed;
        // Removed, yet still there: its delete waits for a handle that
        // another process has open on it (a reader of the file this aside
        // name held).
        if (Side::Exists(aside)) {
            errno = EACCES;
            return Step::Busy;
        }
        break;
    }
    }
    return Side::Move(name, aside);
}

// Tries TryMoveAside until it is not Busy or until AsideWait is up; Busy
// then.
template <class Side>
Step::Type MoveAside(const typename Side::Name& name, const typename Side::Name& aside) {
    std::uint64_t until = Side::NowMs() + AsideWait;
    for (;;) {
        Step::Type done = TryMoveAside<Side>(name, aside);
        if (done != Step::Busy || Side::NowMs() >= until) return done;
        Side::Pause();
    }
}

}  // namespace detail

// Puts from in the place of to (see the diagram). False, errno set, when
// it could not; nothing has changed then. EEXIST: what stands at the aside
// name is no leftover, and stays.
template <class Side>
bool Replace(const typename Side::Name& from, const typename Side::Name& to) {
    typename Side::Name aside;
    if (!Side::AsideName(to, aside)) return false;
    if (!Side::Exists(from)) {
        errno = ENOENT;
        return false;
    }
    if (!Side::Exists(to)) return Side::Move(from, to) == Step::Done;
    Step::Type cleared = detail::MoveAside<Side>(to, aside);
    if (cleared != Step::Done) {
        if (cleared == Step::Busy) errno = EACCES;
        return false;
    }
    if (Side::Move(from, to) != Step::Done) {
        int error = errno;
        Side::Move(aside, to);
        errno = error;
        return false;
    }
    Side::Remove(aside);  // a failure leaves a stale one for the next replace
    return true;
}

namespace detail {

// Waits for a replace in [aside] to bring a file to name, or puts back the
// old file from aside once AsideWait has passed without one.
template <class Side>
bool AwaitReplace(const typename Side::Name& name, const typename Side::Name& aside) {
    std::uint64_t until = Side::NowMs() + AsideWait;
    while (!Side::Exists(name)) {
        if (Side::NowMs() >= until) {
            // Fails, and changes nothing, when a new file takes the name
            // in the meantime; nothing but a leftover comes back.
            if (Side::Look(aside, name) == Found::Leftover) Side::Move(aside, name);
            break;
        }
        Side::Pause();
    }
    if (Side::Exists(name)) return true;
    errno = ENOENT;
    return false;
}

// How often an opener looks at the aside name and the name before it takes
// a file for missing: replaces back to back may pass from state to state
// between two looks.
const int Looks = 3;

}  // namespace detail

// For an opener of name that found no file there: true when a file is
// there now, because a replace in [aside] has ended (also one that went on
// to [done] before this look), or because the old file that a dead replace
// left aside has been put back. False (errno ENOENT) when there is none,
// and nothing beside name was touched. What stands at the aside name and
// is no leftover is not waited for: no replace gets past it.
template <class Side>
bool Recover(const typename Side::Name& name) {
    typename Side::Name aside;
    if (!Side::AsideName(name, aside)) {
        errno = ENOENT;
        return false;
    }
    for (int look = 0; look < detail::Looks; ++look) {
        Found::Type found = Side::Look(aside, name);
        if (found == Found::Leftover) return detail::AwaitReplace<Side>(name, aside);
        if (Side::Exists(name)) return true;
        if (found == Found::Other) break;
    }
    errno = ENOENT;
    return false;
}

// Opens a file that a replace may have aside, as a Stream: open() opens
// it, with a null result (errno set) when it can't; nameOf(name) gives its
// name as the side's Name, false when it has none. Both are function
// objects. When the first open finds no file (ENOENT), Recover waits for
// the replace in flight; the open after it may meet the next replace in
// [aside], and then looks again, up to Looks times. A null result with
// errno ENOENT when there is no file.
template <class Side, class Stream, class Opener, class Namer>
Stream* Open(Opener open, Namer nameOf) {
    Stream* stream = open();
    if (stream != nullptr || errno != ENOENT) return stream;
    typename Side::Name name;
    if (nameOf(name)) {
        for (int look = 0; look < detail::Looks && Recover<Side>(name); ++look) {
            stream = open();
            if (stream != nullptr || errno != ENOENT) return stream;
        }
    }
    errno = ENOENT;
    return stream;  // null: no open found a file
}

}  // namespace aside
}  // namespace files
