// The pipe reader's thread and the console's side of it.
#include "platform/windows/pipereader.h"

#include <windows.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace windows {

std::shared_ptr<PipeReader> PipeReader::Start(void* in) {
    auto reader = std::make_shared<PipeReader>(in);
    std::thread([reader] { reader->Run(); }).detach();
    return reader;
}

void PipeReader::Run() {
    for (;;) {
        std::size_t room;
        {
            std::unique_lock<std::mutex> held(lock_);
            changed_.wait(held, [this] { return count_ < Size || abandoned_; });
            if (abandoned_) return;
            room = Size - count_;
        }
        unsigned char chunk[Size];
        DWORD got = 0;
        bool ok = ReadFile(in_, chunk, static_cast<DWORD>(room), &got, nullptr) && got > 0;
        std::lock_guard<std::mutex> held(lock_);
        if (!ok) {
            ended_ = true;
            changed_.notify_all();
            return;
        }
        std::memcpy(bytes_ + count_, chunk, got);
        count_ += got;
        waiting_.store(count_, std::memory_order_release);
        changed_.notify_all();
    }
}

std::size_t PipeReader::Take(unsigned char* out, std::size_t room, Wait wait) {
    // Nothing read and nothing to wait for: no lock taken.
    if (wait == Wait::No && waiting_.load(std::memory_order_acquire) == 0) return 0;
    auto ready = [this] { return count_ > 0 || ended_; };
    std::unique_lock<std::mutex> held(lock_);
    if (wait == Wait::Yes)
        changed_.wait(held, ready);
    else if (wait == Wait::Briefly)
        changed_.wait_for(held, std::chrono::milliseconds(BriefMs), ready);
    std::size_t n = count_ < room ? count_ : room;
    std::memcpy(out, bytes_, n);
    std::memmove(bytes_, bytes_ + n, count_ - n);
    count_ -= n;
    waiting_.store(count_, std::memory_order_release);
    changed_.notify_all();
    return n;
}

bool PipeReader::Ended() {
    std::lock_guard<std::mutex> held(lock_);
    return ended_ && count_ == 0;
}

void PipeReader::Abandon() {
    std::lock_guard<std::mutex> held(lock_);
    abandoned_ = true;
    changed_.notify_all();
}

}  // namespace windows
