#include "sound/wavdecode.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forms {

namespace {

// libsndfile reads through these callbacks, so files and memory share one decoder.
sf_count_t ioLength(void *user)
{
    return static_cast<QIODevice *>(user)->size();
}

sf_count_t ioSeek(sf_count_t offset, int whence, void *user)
{
    auto *io = static_cast<QIODevice *>(user);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = io->pos();
    else if (whence == SEEK_END)
        base = io->size();
    // Seeking outside the data would only make QBuffer complain; stop at its edges.
    const qint64 target = std::clamp<qint64>(base + offset, 0, io->size());
    io->seek(target);
    return io->pos();
}

sf_count_t ioRead(void *ptr, sf_count_t count, void *user)
{
    const qint64 got = static_cast<QIODevice *>(user)->read(static_cast<char *>(ptr), count);
    return std::max<qint64>(got, 0);
}

sf_count_t ioWrite(const void *, sf_count_t, void *)
{
    return 0;
}

sf_count_t ioTell(void *user)
{
    return static_cast<QIODevice *>(user)->pos();
}

// More chunks, or list entries, than any sound file has.
constexpr int MaxChunks = 10000;

quint32 sizeField(const char *bytes, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<quint32>(bytes) : qFromLittleEndian<quint32>(bytes);
}

// The entries of a LIST or INFO chunk, from `pos` up to `end`, walked as libsndfile reads
// them: marker, size and body, except for the markers "INFO" and "adtl", which stand alone;
// it stops at "exif", "data" or a zero marker. False for an entry that runs past the end of
// the file: libsndfile's byte count wraps around on it and it loops forever.
bool listEntriesFit(QIODevice &io, qint64 pos, qint64 end, bool bigEndian, int &budget)
{
    while (pos < end) {
        char entry[8];
        if (--budget < 0)
            return false;
        if (!io.seek(pos) || io.read(entry, 8) != 8)
            return true;
        if (std::memcmp(entry, "INFO", 4) == 0 || std::memcmp(entry, "adtl", 4) == 0) {
            pos += 4;
            continue;
        }
        if (std::memcmp(entry, "exif", 4) == 0 || std::memcmp(entry, "data", 4) == 0
            || std::memcmp(entry, "\0\0\0\0", 4) == 0)
            return true;
        const quint32 size = sizeField(entry + 4, bigEndian);
        if (qint64(size) > io.size() - pos - 8)
            return false;
        pos += 8 + qint64(size) + (size & 1);
    }
    return true;
}

// Only RIFF/WAVE files go on to libsndfile, so that its parsers for other formats never see
// them. libsndfile quietly shortens a data chunk that runs past the end of the file; such a
// file was cut short and plays nothing. Files that would send libsndfile into an endless
// loop are refused as well. Other oddities are left for libsndfile to judge.
bool looksLikeWholeWave(QIODevice &io)
{
    const qint64 fileSize = io.size();
    char head[12];
    if (io.read(head, 12) != 12)
        return false;
    const bool bigEndian = std::memcmp(head, "RIFX", 4) == 0;
    if ((!bigEndian && std::memcmp(head, "RIFF", 4) != 0) || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;

    // libsndfile goes on reading chunks after the data, so this walk does too.
    int budget = MaxChunks;
    for (qint64 offset = 12; offset + 8 <= fileSize;) {
        char chunk[8];
        if (--budget < 0)
            return false;
        if (!io.seek(offset) || io.read(chunk, 8) != 8)
            return true;
        const quint32 size = sizeField(chunk + 4, bigEndian);
        const qint64 body = offset + 8;
        if (std::memcmp(chunk, "data", 4) == 0 && qint64(size) > fileSize - body)
            return false;
        // libsndfile reads a list of up to 8 bytes without walking it.
        if ((std::memcmp(chunk, "LIST", 4) == 0 || std::memcmp(chunk, "INFO", 4) == 0) && size > 8
            && !listEntriesFit(io, body, std::min(body + qint64(size), fileSize), bigEndian,
                               budget))
            return false;
        offset = body + qint64(size) + (size & 1);
    }
    return true;
}

bool playableInfo(const SF_INFO &info, const DecodeLimits &limits)
{
    const int type = info.format & SF_FORMAT_TYPEMASK;
    return (type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX) && info.channels >= 1
        && info.channels <= limits.maxChannels && info.samplerate >= 1
        && info.samplerate <= limits.maxSampleRate && info.frames > 0;
}

qint16 toInt16(float v)
{
    if (!std::isfinite(v))
        return 0;
    // Clamped before rounding: lround turns a huge value into LONG_MIN, whatever its sign.
    return qint16(std::lround(std::clamp(double(v) * 32768.0, -32768.0, 32767.0)));
}

std::optional<PcmClip> decode(QIODevice &io, const DecodeLimits &limits,
                              const DecodeCancelled &cancelled)
{
    if (io.size() <= 0 || !looksLikeWholeWave(io) || !io.seek(0))
        return std::nullopt;

    SF_VIRTUAL_IO vio{ioLength, ioSeek, ioRead, ioWrite, ioTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, decltype(&sf_close)> file(sf_open_virtual(&vio, SFM_READ, &info, &io),
                                                       &sf_close);
    if (!file || !playableInfo(info, limits))
        return std::nullopt;

    const qint64 frameCap = std::min(qint64(limits.maxSeconds) * info.samplerate,
                                     limits.maxSamples / info.channels);
    const qint64 wanted = std::min<qint64>(info.frames, frameCap);

    PcmClip clip;
    clip.sampleRate = info.samplerate;
    clip.channels = info.channels;
    clip.samples.reserve(size_t(wanted * info.channels));

    constexpr qint64 chunkFrames = 4096;
    std::vector<float> chunk(size_t(chunkFrames * info.channels));
    qint64 done = 0;
    while (done < wanted) {
        if (cancelled && cancelled())
            return std::nullopt;
        const sf_count_t got =
            sf_readf_float(file.get(), chunk.data(), std::min(chunkFrames, wanted - done));
        if (got <= 0)
            break;
        std::transform(chunk.begin(), chunk.begin() + got * info.channels,
                       std::back_inserter(clip.samples), toInt16);
        done += got;
    }
    if (done == 0 || sf_error(file.get()) != SF_ERR_NO_ERROR)
        return std::nullopt;
    return clip;
}

// One output sample from a 16-bit value, written at `out`.
void putSample(char *out, qint16 v, QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8: {
        const quint8 u = quint8((v >> 8) + 128);
        std::memcpy(out, &u, 1);
        break;
    }
    case QAudioFormat::Int32: {
        const qint32 w = qint32(v) * 65536;
        std::memcpy(out, &w, 4);
        break;
    }
    case QAudioFormat::Float: {
        const float f = float(v) / 32768.0f;
        std::memcpy(out, &f, 4);
        break;
    }
    default:
        std::memcpy(out, &v, 2);
        break;
    }
}

// Sample for output channel `ch` of input frame `frame`: a mono target hears the mix of all
// channels, a mono clip sounds on every channel, otherwise channels map one to one and
// missing ones stay silent.
int channelSample(const PcmClip &clip, qint64 frame, int ch, int outChannels)
{
    const qint16 *f = clip.samples.data() + frame * clip.channels;
    if (outChannels == 1) {
        int sum = 0;
        for (int c = 0; c < clip.channels; ++c)
            sum += f[c];
        return sum / clip.channels;
    }
    if (clip.channels == 1)
        return f[0];
    return ch < clip.channels ? f[ch] : 0;
}

} // namespace

std::optional<PcmClip> decodeWave(const QString &path, const DecodeLimits &limits,
                                  const DecodeCancelled &cancelled)
{
    // Only a regular file: a pipe or device named like the sound would block or never end.
    // Opened without blocking and checked once open, so nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st{};
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return decode(file, limits, cancelled);
}

std::optional<PcmClip> decodeWaveBytes(const QByteArray &bytes, const DecodeLimits &limits,
                                       const DecodeCancelled &cancelled)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(buffer, limits, cancelled);
}

QByteArray renderPcm(const PcmClip &clip, const QAudioFormat &format)
{
    const int outChannels = format.channelCount();
    const int outRate = format.sampleRate();
    const int bytesPerSample = format.bytesPerSample();
    const qint64 inFrames = clip.frames();
    if (inFrames == 0 || outChannels <= 0 || outRate <= 0 || bytesPerSample <= 0)
        return {};

    QByteArray out;
    if (outRate == clip.sampleRate && outChannels == clip.channels) {
        out.resize(qsizetype(clip.samples.size()) * bytesPerSample);
        char *dst = out.data();
        for (qint16 v : clip.samples) {
            putSample(dst, v, format.sampleFormat());
            dst += bytesPerSample;
        }
        return out;
    }

    const qint64 outFrames = (inFrames * outRate + clip.sampleRate - 1) / clip.sampleRate;
    out.resize(outFrames * outChannels * bytesPerSample);
    char *dst = out.data();
    const double step = double(clip.sampleRate) / outRate;
    for (qint64 i = 0; i < outFrames; ++i) {
        const double pos = double(i) * step;
        const qint64 f0 = std::min<qint64>(qint64(pos), inFrames - 1);
        const qint64 f1 = std::min<qint64>(f0 + 1, inFrames - 1);
        const double frac = pos - double(f0);
        for (int ch = 0; ch < outChannels; ++ch) {
            const int a = channelSample(clip, f0, ch, outChannels);
            const int b = channelSample(clip, f1, ch, outChannels);
            putSample(dst, qint16(std::lround(a + (b - a) * frac)), format.sampleFormat());
            dst += bytesPerSample;
        }
    }
    return out;
}

} // namespace forms
