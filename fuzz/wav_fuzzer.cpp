// Feeds arbitrary bytes to the wave reader and the converter the way the player's decode
// thread does: chunk by chunk, converted to an output's rate and channels. Besides the
// sanitizers, it checks that the reader never yields more frames than the file claims nor a
// sample outside [-1, 1], and that the converter hands out bounded pieces of clean samples,
// as many frames as the time the input lasts.

#include "sound/converter.h"
#include "sound/wavereader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#define CHECK(cond)                                                                            \
    do {                                                                                       \
        if (!(cond)) {                                                                         \
            std::fprintf(stderr, "wav_fuzzer: check failed at line %d: %s\n", __LINE__, #cond); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace {

using sound::AudioFormat;
using sound::Converter;

bool clean(const float *samples, std::int64_t count, float bound)
{
    return std::all_of(samples, samples + count, [bound](float v) { return std::abs(v) <= bound; });
}

// Output frames for at most this many frames of the file: a file at 1 Hz makes 48000 frames
// of every one, which would only spend the fuzzer's time on the same work.
constexpr std::int64_t OutputBudget = 50000;

void checkConversion(const std::vector<float> &input, int rate, int channels, AudioFormat out)
{
    Converter converter({rate, channels}, out);
    const double ratio = double(out.sampleRate) / rate;
    const std::int64_t total = std::int64_t(input.size()) / channels;
    const std::int64_t frames =
        std::min<std::int64_t>(total, std::max<std::int64_t>(1, std::int64_t(OutputBudget / ratio)));
    std::int64_t produced = 0;
    const Converter::Emit count = [&](const float *samples, std::int64_t n) {
        CHECK(n > 0 && n <= Converter::MaxOutputFrames);
        // A resampler rings a little past full scale on a full-scale step.
        CHECK(clean(samples, n * out.channels, 2.0f));
        produced += n;
        return true;
    };
    const std::int64_t chunk = converter.inputChunkFrames();
    CHECK(chunk >= 1);
    for (std::int64_t at = 0; at < frames; at += chunk)
        CHECK(converter.process(input.data() + at * channels, std::min(chunk, frames - at), count));
    CHECK(converter.finish(count));
    const double expected = double(frames) * ratio;
    CHECK(std::abs(double(produced) - expected) <= 2.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::unique_ptr<sound::WaveReader> reader = sound::WaveReader::openBytes(data, size);
    if (!reader)
        return 0;
    const int rate = reader->sampleRate();
    const int channels = reader->channels();
    CHECK(rate >= 1 && channels >= 1 && reader->frames() > 0);

    // In the chunks the player reads, all of it; never more than the file claims.
    const std::int64_t chunk = Converter({rate, channels}, {48000, 2}).inputChunkFrames();
    std::vector<float> samples;
    std::vector<float> buffer(size_t(chunk) * size_t(channels));
    while (const std::int64_t got = reader->read(buffer.data(), chunk)) {
        CHECK(got > 0 && got <= chunk);
        CHECK(clean(buffer.data(), got * channels, 1.0f));
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + got * channels);
        CHECK(std::int64_t(samples.size()) / channels <= reader->frames());
    }
    if (samples.empty())
        return 0;

    // The usual output, and one that takes the file neither at its rate nor its channels.
    checkConversion(samples, rate, channels, {48000, 2});
    checkConversion(samples, rate, channels, {std::max(1, rate / 3 * 2 + 1), 1});
    if (channels > 1)
        checkConversion(samples, rate, channels, {rate, 8});
    return 0;
}
