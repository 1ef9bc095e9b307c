#include "quotes/reader.hpp"

#include <cerrno>
#include <unistd.h>

namespace quotes {
namespace {

constexpr std::size_t block_size = 1 << 20;
// The blocks, filled in turn.
alignas(64) unsigned char blocks[2][block_size];

}  // namespace

BlockReader::BlockReader(int file) : file_(file) {
    started_ = ::pthread_create(&thread_, nullptr, run, this) == 0;
}

BlockReader::~BlockReader() {
    ::pthread_mutex_lock(&lock_);
    stop_ = true;
    ::pthread_cond_broadcast(&changed_);
    ::pthread_mutex_unlock(&lock_);
    if (started_) ::pthread_join(thread_, nullptr);
}

void* BlockReader::run(void* self) {
    static_cast<BlockReader*>(self)->read_ahead();
    return nullptr;
}

void BlockReader::read_ahead() {
    for (int block = 0;; block = (block + 1) % block_count) {
        ::pthread_mutex_lock(&lock_);
        while (filled_[block] && !stop_) ::pthread_cond_wait(&changed_, &lock_);
        const bool stop = stop_;
        ::pthread_mutex_unlock(&lock_);
        if (stop) return;

        ssize_t size;
        do size = ::read(file_, blocks[block], block_size);
        while (size < 0 && errno == EINTR);
        const int error = size < 0 ? errno : 0;

        ::pthread_mutex_lock(&lock_);
        sizes_[block] = size;
        filled_[block] = true;
        if (size < 0) error_ = error;
        ::pthread_cond_broadcast(&changed_);
        ::pthread_mutex_unlock(&lock_);
        if (size <= 0) return;
    }
}

ssize_t BlockReader::next(const unsigned char*& bytes) {
    if (!started_) {
        // Without a thread, the caller reads for itself.
        ssize_t size;
        do size = ::read(file_, blocks[0], block_size);
        while (size < 0 && errno == EINTR);
        if (size < 0) error_ = errno;
        bytes = blocks[0];
        return size;
    }
    ::pthread_mutex_lock(&lock_);
    if (scanning_ >= 0) {
        filled_[scanning_] = false;
        ::pthread_cond_broadcast(&changed_);
    }
    const int block = reading_;
    while (!filled_[block]) ::pthread_cond_wait(&changed_, &lock_);
    const ssize_t size = sizes_[block];
    scanning_ = block;
    reading_ = (block + 1) % block_count;
    ::pthread_mutex_unlock(&lock_);
    bytes = blocks[block];
    return size;
}

}  // namespace quotes
