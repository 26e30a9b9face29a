// Feeds arbitrary bytes to the wave decoder the way the player does, then renders what comes
// out for a few device formats. Besides the sanitizers, it checks that the decoder keeps its
// limits, that a tighter limit or a cancel only ever shortens the same clip, and that the
// rendered bytes have the size and range their format promises.

#include "sound/wavdecode.h"

#include <QAudioFormat>
#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#define CHECK(cond)                                                                            \
    do {                                                                                       \
        if (!(cond)) {                                                                         \
            std::fprintf(stderr, "wav_fuzzer: check failed at line %d: %s\n", __LINE__, #cond); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace {

using forms::PcmClip;

QAudioFormat audioFormat(int rate, int channels, QAudioFormat::SampleFormat sampleFormat)
{
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(sampleFormat);
    return f;
}

void checkWithinLimits(const PcmClip &clip, const forms::DecodeLimits &limits)
{
    CHECK(clip.channels >= 1 && clip.channels <= limits.maxChannels);
    CHECK(clip.sampleRate >= 1 && clip.sampleRate <= limits.maxSampleRate);
    CHECK(clip.samples.size() % size_t(clip.channels) == 0);
    CHECK(clip.frames() > 0);
    CHECK(qint64(clip.samples.size()) <= limits.maxSamples);
    CHECK(clip.frames() <= qint64(limits.maxSeconds) * clip.sampleRate);
}

bool startsWith(const PcmClip &whole, const PcmClip &part)
{
    return whole.sampleRate == part.sampleRate && whole.channels == part.channels
        && part.samples.size() <= whole.samples.size()
        && std::equal(part.samples.begin(), part.samples.end(), whole.samples.begin());
}

void checkRender(const PcmClip &clip, const QAudioFormat &format)
{
    const QByteArray out = forms::renderPcm(clip, format);
    const qint64 outFrames = format.sampleRate() == clip.sampleRate
            && format.channelCount() == clip.channels
        ? clip.frames()
        : (clip.frames() * format.sampleRate() + clip.sampleRate - 1) / clip.sampleRate;
    CHECK(out.size() == outFrames * format.channelCount() * format.bytesPerSample());

    if (format.sampleFormat() == QAudioFormat::Int16 && format.sampleRate() == clip.sampleRate
        && format.channelCount() == clip.channels) {
        CHECK(std::memcmp(out.constData(), clip.samples.data(), size_t(out.size())) == 0);
    }
    if (format.sampleFormat() == QAudioFormat::Float) {
        for (qsizetype i = 0; i < out.size(); i += 4) {
            float f;
            std::memcpy(&f, out.constData() + i, 4);
            CHECK(f >= -1.0f && f < 1.0f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No copy: any read past the input lands outside the fuzzer's own allocation.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    const forms::DecodeLimits limits;
    const std::optional<PcmClip> clip = forms::decodeWaveBytes(bytes, limits);
    if (clip)
        checkWithinLimits(*clip, limits);

    // A tighter sample limit yields the beginning of the same clip.
    forms::DecodeLimits tight;
    tight.maxSamples = 3000;
    const std::optional<PcmClip> shortClip = forms::decodeWaveBytes(bytes, tight);
    if (clip) {
        CHECK(shortClip);
        CHECK(startsWith(*clip, *shortClip));
        CHECK(shortClip->frames() == std::min(clip->frames(), tight.maxSamples / clip->channels));
    }
    if (shortClip)
        checkWithinLimits(*shortClip, tight);

    // A cancel after the first chunk: a decode that needed more yields nothing, one that did
    // not is the whole clip.
    int asked = 0;
    const std::optional<PcmClip> cancelled =
        forms::decodeWaveBytes(bytes, limits, [&] { return ++asked > 1; });
    if (asked > 1) {
        CHECK(!cancelled);
    } else {
        CHECK(cancelled.has_value() == clip.has_value());
        if (clip)
            CHECK(cancelled->samples == clip->samples);
    }

    if (!clip)
        return 0;
    // Rendering treats every frame alike, so a beginning of the clip will do; the time goes
    // to decoding, where long inputs differ.
    PcmClip head = *clip;
    head.samples.resize(std::min(head.samples.size(), size_t(1024 * head.channels)));
    // The clip's own format, and rates up and down from it with each kind of sample and
    // channel mapping. The format devices prefer most only for short clips: a file at 1 Hz
    // renders to 48000 times its length, slow under the sanitizers and no different.
    const int rate = head.sampleRate;
    checkRender(head, audioFormat(rate, head.channels, QAudioFormat::Int16));
    checkRender(head, audioFormat(rate * 3 / 2 + 1, 2, QAudioFormat::Float));
    checkRender(head, audioFormat(std::max(1, rate / 3), 1, QAudioFormat::UInt8));
    checkRender(head, audioFormat(rate, 8, QAudioFormat::Int32));
    if (head.frames() * 48000 / rate <= 25000)
        checkRender(head, audioFormat(48000, 2, QAudioFormat::Float));
    return 0;
}
