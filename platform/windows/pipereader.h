// Keys from a pipe that can't be asked how much it holds (a Unix pipe under
// wine): a thread of its own blocks in the reads, and the console takes
// what it has read without waiting. Only the console side includes this.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace windows {

class PipeReader {
public:
    // Starts the thread over an input handle (not owned). The thread holds
    // a share of the reader, so the console may go while the thread still
    // blocks in a read.
    static std::shared_ptr<PipeReader> Start(void* in);

    // How Take waits for bytes: not at all, up to a few milliseconds (for
    // keys piped ahead, which the thread is about to read), or until bytes
    // come or the input ends.
    enum class Wait { No, Briefly, Yes };
    // Moves up to room bytes into out and returns their count.
    std::size_t Take(unsigned char* out, std::size_t room, Wait wait);
    // True once the input has ended and every byte has been taken.
    bool Ended();
    // The thread stops at its next turn; what it reads after is dropped.
    void Abandon();

    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    explicit PipeReader(void* in) : in_(in) {}

private:
    static constexpr std::size_t Size = 256;
    static constexpr unsigned BriefMs = 20;

    void Run();

    void* in_;
    std::mutex lock_;
    std::condition_variable changed_;
    unsigned char bytes_[Size] = {};
    std::size_t count_ = 0;
    bool ended_ = false;
    bool abandoned_ = false;
    std::atomic<std::size_t> waiting_{0};  // count_, read without the lock
};

}  // namespace windows
