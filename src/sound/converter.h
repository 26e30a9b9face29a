#pragma once
// Turns a wave file's frames into the output's format as they stream past: channels mixed
// down or spread to the output's count, then the rate converted with libsamplerate.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sound {

struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
};

class Converter {
public:
    // Receives converted interleaved frames, at most maxOutputFrames at a time; returning
    // false stops the conversion.
    using Emit = std::function<bool(const float *frames, std::int64_t count)>;

    // Output pieces of at most this many frames, whatever the ratio of the rates.
    static constexpr std::int64_t MaxOutputFrames = 4096;

    // A rate or channel count of 0 or less makes a converter that refuses every call.
    Converter(AudioFormat in, AudioFormat out);
    ~Converter();
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Input frames that convert to no more than about MaxOutputFrames; at least one.
    std::int64_t inputChunkFrames() const;

    // Converts `count` interleaved input frames. False once `emit` has refused, when the
    // resampler fails, or when the formats were refused.
    bool process(const float *frames, std::int64_t count, const Emit &emit);
    // Flushes what the resampler still holds at the end of the input.
    bool finish(const Emit &emit);

private:
    struct Stage;

    bool feed(std::size_t stage, const float *frames, std::int64_t count, bool end,
              const Emit &emit);

    AudioFormat m_in;
    AudioFormat m_out;
    bool m_valid;
    std::vector<float> m_mixed;
    std::vector<std::unique_ptr<Stage>> m_stages; // none when the rates are equal
};

} // namespace sound
