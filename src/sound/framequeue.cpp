/*
 * A ring buffer of interleaved frames guarded by one mutex. m_head and m_size locate the held
 * frames, and the write position is derived from them. push waits on m_room until there is space
 * or a cancel, and pop copies out without waiting and signals m_room when it freed space. close
 * marks the end of input, and cancel wakes every waiting push and drops onData.
 */
#include "sound/framequeue.h"

#include <algorithm>
#include <cstring>

namespace sound {

// Capacity is at least 1, so the modulo by m_capacity never divides by zero.
FrameQueue::FrameQueue(std::int64_t capacityFrames, int channels, std::function<void()> onData)
    : m_capacity(std::max<std::int64_t>(1, capacityFrames)),
      m_channels(channels),
      m_onData(std::move(onData)),
      m_ring(size_t(m_capacity) * size_t(channels))
{
}

bool FrameQueue::push(const float *frames, std::int64_t count)
{
    std::unique_lock lock(m_mutex);
    while (count > 0) {
        // The predicate rechecks after spurious wakeups.
        m_room.wait(lock, [this] { return m_cancelled || m_size < m_capacity; });
        if (m_cancelled)
            return false;
        const std::int64_t tail = (m_head + m_size) % m_capacity;
        // A chunk is bounded by free room and by the space left before the ring's end. For
        // example, with capacity 8, head 6 and size 1, the tail is 7, one frame fits now, and the
        // rest wraps to index 0.
        const std::int64_t n = std::min({count, m_capacity - m_size, m_capacity - tail});
        std::memcpy(m_ring.data() + tail * m_channels, frames,
                    size_t(n) * size_t(m_channels) * sizeof(float));
        frames += n * m_channels;
        count -= n;
        m_size += n;
        m_highWater = std::max(m_highWater, m_size);
        // Runs under the lock after every chunk, not once per push.
        if (m_onData)
            m_onData();
    }
    return !m_cancelled;
}

void FrameQueue::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    if (m_onData)
        m_onData();
}

void FrameQueue::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    // Cleared so that no later push or close calls it.
    m_onData = nullptr;
    m_room.notify_all();
}

std::int64_t FrameQueue::pop(float *out, std::int64_t maxFrames)
{
    std::lock_guard lock(m_mutex);
    std::int64_t taken = 0;
    while (taken < maxFrames && m_size > 0) {
        // At most two copies when the held frames wrap past the ring's end.
        const std::int64_t n = std::min({maxFrames - taken, m_size, m_capacity - m_head});
        std::memcpy(out + taken * m_channels, m_ring.data() + m_head * m_channels,
                    size_t(n) * size_t(m_channels) * sizeof(float));
        taken += n;
        m_head = (m_head + n) % m_capacity;
        m_size -= n;
    }
    if (taken > 0)
        m_room.notify_all();
    return taken;
}

std::int64_t FrameQueue::size() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

std::int64_t FrameQueue::highWater() const
{
    std::lock_guard lock(m_mutex);
    return m_highWater;
}

bool FrameQueue::closed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

bool FrameQueue::exhausted() const
{
    std::lock_guard lock(m_mutex);
    return m_closed && m_size == 0;
}

} // namespace sound
