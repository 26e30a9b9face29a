#pragma once
// Decoding of wave files into plain 16-bit samples, kept apart from playback so that it can
// run on any thread and be fed arbitrary bytes.

#include <QAudioFormat>
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

namespace forms {

// Interleaved signed 16-bit samples: frames() frames of `channels` samples each.
struct PcmClip {
    int sampleRate = 0;
    int channels = 0;
    std::vector<qint16> samples;

    qint64 frames() const { return channels > 0 ? qint64(samples.size()) / channels : 0; }
};

// Bounds on what one file may cost; a longer file plays only its beginning.
struct DecodeLimits {
    int maxSeconds = 180;
    qint64 maxSamples = 16 * 1024 * 1024; // 32 MiB of samples
    int maxChannels = 8;
    int maxSampleRate = 384000;
};

// Returning true stops a decode between two chunks; the decode then yields nothing.
using DecodeCancelled = std::function<bool()>;

// A RIFF/WAVE file in any encoding libsndfile reads, or nothing when the file is missing,
// empty, not a wave file, cut short, silent of frames or undecodable.
std::optional<PcmClip> decodeWave(const QString &path, const DecodeLimits &limits = {},
                                  const DecodeCancelled &cancelled = {});
std::optional<PcmClip> decodeWaveBytes(const QByteArray &bytes, const DecodeLimits &limits = {},
                                       const DecodeCancelled &cancelled = {});

// The clip as raw sample bytes in `format` (Int16, Int32, Float or UInt8), with channels
// mixed or spread and the rate converted linearly when they differ from the clip's.
QByteArray renderPcm(const PcmClip &clip, const QAudioFormat &format);

} // namespace forms
