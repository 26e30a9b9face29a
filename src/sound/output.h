#pragma once
// What the player's thread asks of a sound output. The player's thread makes every call but
// wake(), which any thread may make; nothing here waits except wait().

#include "sound/converter.h"

#include <cstdint>

namespace sound {

class Output {
public:
    enum class Device { Looking, Ready, None };
    // Starting: opened, not yet taken by the server, so nothing is written yet.
    enum class Stream { Starting, Playing, Drained, Failed };

    virtual ~Output() = default;

    // Blocks until something happened, wake() was called or `timeoutMs` passed (never, if
    // negative), then runs what came in.
    virtual void wait(std::int64_t timeoutMs) = 0;
    // Ends a wait() now or makes the next one return at once. Any thread.
    virtual void wake() = 0;

    // Starts looking up the default output afresh (connecting first where needed).
    virtual void lookUp() = 0;
    // How the latest look-up stands; format() is valid once Ready.
    virtual Device device() = 0;
    virtual AudioFormat format() = 0;

    // A stream of interleaved float frames in format(); one at a time.
    virtual void open() = 0;
    virtual Stream stream() = 0;
    // Frames the stream takes now without waiting.
    virtual std::int64_t writable() = 0;
    virtual void write(const float *frames, std::int64_t count) = 0;
    // Plays out what was written; stream() says Drained once it is heard.
    virtual void drain() = 0;
    // Drops the stream at once, silencing what it still holds.
    virtual void close() = 0;

    // Closes everything the output holds on its server; called last, on the player's thread.
    virtual void shutdown() = 0;
};

} // namespace sound
