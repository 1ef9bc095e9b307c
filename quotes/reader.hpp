#pragma once
// A file read ahead: a second thread fills one block while the caller scans the other, so that
// the kernel's copying and the scan overlap.

#include <cstddef>
#include <pthread.h>
#include <sys/types.h>

namespace quotes {

class BlockReader {
public:
    // Starts reading the open file from its current position. One reader at a time.
    explicit BlockReader(int file);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // The next block: its size, 0 at the end of the file, or -1 with error() set. The bytes stay
    // valid until the next call.
    ssize_t next(const unsigned char*& bytes);
    int error() const { return error_; }

private:
    static void* run(void* self);
    void read_ahead();

    static constexpr int block_count = 2;
    int file_;
    pthread_t thread_{};
    bool started_ = false;
    pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed_ = PTHREAD_COND_INITIALIZER;
    ssize_t sizes_[block_count] = {};
    bool filled_[block_count] = {};
    bool stop_ = false;
    int error_ = 0;
    int reading_ = 0;   // the block the thread fills next
    int scanning_ = -1; // the block the caller holds, or -1
};

}  // namespace quotes
