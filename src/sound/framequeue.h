#pragma once
// A bounded queue of output frames between the decode thread and the output: the decode
// thread waits while it is full, the output never waits and takes what there is.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace sound {

class FrameQueue {
public:
    // Room for `capacityFrames` frames of `channels` samples. `onData` runs (under the
    // queue's lock) whenever frames or the end arrive, until cancel().
    FrameQueue(std::int64_t capacityFrames, int channels, std::function<void()> onData);

    // Copies all `count` frames in, waiting for room as needed. False once cancelled.
    bool push(const float *frames, std::int64_t count);
    // No more frames will come.
    void close();
    // Stops a waiting push at once and every later one; onData is never run again.
    void cancel();

    // Up to `maxFrames` frames into `out`, without waiting; the frames taken.
    std::int64_t pop(float *out, std::int64_t maxFrames);

    std::int64_t capacity() const { return m_capacity; }
    std::int64_t size() const;
    std::int64_t highWater() const;
    bool closed() const;    // no more frames will come in
    bool exhausted() const; // closed and empty: no frame will come

private:
    const std::int64_t m_capacity;
    const int m_channels;
    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    std::function<void()> m_onData;
    std::vector<float> m_ring;
    std::int64_t m_head = 0; // first frame held, as an index into the ring
    std::int64_t m_size = 0;
    std::int64_t m_highWater = 0;
    bool m_closed = false;
    bool m_cancelled = false;
};

} // namespace sound
