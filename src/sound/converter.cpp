#include "sound/converter.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace sound {

namespace {

// libsamplerate converts by at most this factor either way in one pass.
constexpr double MaxRatio = 256.0;

} // namespace

// One libsamplerate pass at a ratio it accepts, with its own bounded output buffer.
struct Converter::Stage {
    Stage(int channelCount, double stageRatio)
        : channels(channelCount), ratio(stageRatio), out(size_t(MaxOutputFrames) * size_t(channelCount))
    {
        int error = 0;
        state = src_new(SRC_SINC_FASTEST, channelCount, &error);
    }
    ~Stage()
    {
        if (state)
            src_delete(state);
    }

    int channels;
    double ratio;
    SRC_STATE *state = nullptr;
    std::vector<float> out;
};

Converter::Converter(AudioFormat in, AudioFormat out)
    : m_in(in), m_out(out),
      m_valid(in.sampleRate > 0 && out.sampleRate > 0 && in.channels > 0 && out.channels > 0)
{
    // A rate of 0 or less has no ratio to chain towards: refused, never looped on.
    if (!m_valid || in.sampleRate == out.sampleRate)
        return;
    // Chained passes where the ratio is beyond one pass, e.g. 1 Hz up to 48 kHz.
    double rest = double(out.sampleRate) / double(in.sampleRate);
    while (rest > MaxRatio || rest < 1.0 / MaxRatio) {
        const double step = rest > MaxRatio ? MaxRatio : 1.0 / MaxRatio;
        m_stages.push_back(std::make_unique<Stage>(out.channels, step));
        rest /= step;
    }
    m_stages.push_back(std::make_unique<Stage>(out.channels, rest));
}

Converter::~Converter() = default;

std::int64_t Converter::inputChunkFrames() const
{
    if (!m_valid)
        return 1;
    const double perInput = double(m_out.sampleRate) / double(m_in.sampleRate);
    const double frames = double(MaxOutputFrames) / perInput;
    // Many channels read fewer frames at a time, so one chunk stays about a megabyte at most.
    const std::int64_t byChannels = std::max<std::int64_t>(1, (256 * 1024) / m_in.channels);
    return std::clamp<std::int64_t>(std::int64_t(frames), 1, std::min<std::int64_t>(4096, byChannels));
}

bool Converter::process(const float *frames, std::int64_t count, const Emit &emit)
{
    if (!m_valid)
        return false;
    const float *mixed = frames;
    if (m_in.channels != m_out.channels) {
        // A mono file sounds on every output channel. Otherwise input channel c goes to
        // output c mod n, each output the mean of its inputs; outputs past the inputs are silent.
        const int in = m_in.channels;
        const int out = m_out.channels;
        m_mixed.assign(size_t(count) * size_t(out), 0.0f);
        for (std::int64_t f = 0; f < count; ++f) {
            const float *src = frames + f * in;
            float *dst = m_mixed.data() + f * out;
            for (int o = 0; o < out; ++o) {
                if (in == 1) {
                    dst[o] = src[0];
                    continue;
                }
                const int sharing = std::max(1, (in - o + out - 1) / out);
                float sum = 0.0f;
                for (int c = o; c < in; c += out)
                    sum += src[c];
                dst[o] = sum / float(sharing);
            }
        }
        mixed = m_mixed.data();
    }
    if (m_stages.empty()) {
        // Same rate: handed on in pieces the output takes.
        for (std::int64_t done = 0; done < count;) {
            const std::int64_t n = std::min(MaxOutputFrames, count - done);
            if (!emit(mixed + done * m_out.channels, n))
                return false;
            done += n;
        }
        return true;
    }
    return feed(0, mixed, count, false, emit);
}

bool Converter::finish(const Emit &emit)
{
    return m_valid && (m_stages.empty() || feed(0, nullptr, 0, true, emit));
}

// Runs `count` frames through stage `index` and everything after it. The output buffer is
// bounded, so one input frame at 1 Hz (which makes 48000 frames) comes out in pieces.
bool Converter::feed(std::size_t index, const float *frames, std::int64_t count, bool end,
                     const Emit &emit)
{
    Stage &stage = *m_stages[index];
    if (!stage.state)
        return false;
    const int channels = stage.channels;
    const auto pass = [&](const float *out, std::int64_t n) {
        if (index + 1 < m_stages.size())
            return feed(index + 1, out, n, false, emit);
        return emit(out, n);
    };
    // With no input left libsamplerate still wants a pointer, and one that is not where its
    // output goes: the end of the previous stage's buffer may be where this stage's begins.
    static const float none[1] = {0.0f};
    for (;;) {
        SRC_DATA data{};
        data.data_in = count > 0 ? frames : none;
        data.input_frames = long(count);
        data.data_out = stage.out.data();
        data.output_frames = long(MaxOutputFrames);
        data.src_ratio = stage.ratio;
        data.end_of_input = end ? 1 : 0;
        if (src_process(stage.state, &data) != 0)
            return false;
        if (data.output_frames_gen > 0 && !pass(stage.out.data(), data.output_frames_gen))
            return false;
        frames += data.input_frames_used * channels;
        count -= data.input_frames_used;
        // Done when all the input is in and the output buffer was not filled up; at the end,
        // when nothing more comes out.
        if (count == 0 && (end ? data.output_frames_gen == 0
                               : data.output_frames_gen < long(MaxOutputFrames)))
            break;
        if (data.input_frames_used == 0 && data.output_frames_gen == 0)
            break; // no progress: never spin
    }
    if (end && index + 1 < m_stages.size())
        return feed(index + 1, nullptr, 0, true, emit);
    return true;
}

} // namespace sound
