#include "sound/wavereader.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sound {

// Random access to the file's bytes, and the position libsndfile reads from.
struct WaveReader::Source {
    virtual ~Source() = default;
    // Bytes copied to `out` from `offset`; fewer at the end, 0 on error.
    virtual std::int64_t readAt(std::int64_t offset, void *out, std::int64_t count) = 0;

    std::int64_t size = 0;
    std::int64_t pos = 0;

    bool readExactly(std::int64_t offset, void *out, std::int64_t count)
    {
        return offset >= 0 && readAt(offset, out, count) == count;
    }

    // As readAt, but with the four bytes at `patchAt` (if any) read as `patch`: the size the
    // decoder sees for a data chunk whose writer could not go back to fill it in.
    std::int64_t readPatched(std::int64_t offset, void *out, std::int64_t count)
    {
        const std::int64_t got = readAt(offset, out, count);
        auto *bytes = static_cast<unsigned char *>(out);
        const std::int64_t end = std::min(offset + got, patchAt + 4);
        for (std::int64_t i = std::max(offset, patchAt); patchAt >= 0 && i < end; ++i)
            bytes[i - offset] = patch[i - patchAt];
        return got;
    }

    std::int64_t patchAt = -1;
    unsigned char patch[4] = {};
};

namespace {

struct FdSource final : WaveReader::Source {
    explicit FdSource(int descriptor) : fd(descriptor) {}
    ~FdSource() override { ::close(fd); }

    std::int64_t readAt(std::int64_t offset, void *out, std::int64_t count) override
    {
        std::int64_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(fd, static_cast<char *>(out) + done, size_t(count - done),
                                        off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        return done;
    }

    int fd;
};

struct BytesSource final : WaveReader::Source {
    BytesSource(const void *bytes, std::size_t length)
        : data(static_cast<const char *>(bytes))
    {
        size = std::int64_t(length);
    }

    std::int64_t readAt(std::int64_t offset, void *out, std::int64_t count) override
    {
        if (offset < 0 || offset >= size)
            return 0;
        const std::int64_t n = std::min(count, size - offset);
        std::memcpy(out, data + offset, size_t(n));
        return n;
    }

    const char *data;
};

// libsndfile reads through these callbacks, so files and memory share one decoder.
sf_count_t ioLength(void *user)
{
    return static_cast<WaveReader::Source *>(user)->size;
}

sf_count_t ioSeek(sf_count_t offset, int whence, void *user)
{
    auto *src = static_cast<WaveReader::Source *>(user);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = src->pos;
    else if (whence == SEEK_END)
        base = src->size;
    // Kept within the data: libsndfile may seek anywhere a hostile header points.
    if (offset > src->size - base)
        src->pos = src->size;
    else
        src->pos = std::clamp<std::int64_t>(base + offset, 0, src->size);
    return src->pos;
}

sf_count_t ioRead(void *ptr, sf_count_t count, void *user)
{
    auto *src = static_cast<WaveReader::Source *>(user);
    const std::int64_t got = count > 0 ? src->readPatched(src->pos, ptr, count) : 0;
    src->pos += got;
    return got;
}

sf_count_t ioWrite(const void *, sf_count_t, void *)
{
    return 0;
}

sf_count_t ioTell(void *user)
{
    return static_cast<WaveReader::Source *>(user)->pos;
}

// More chunks, or list entries, than any sound file has.
constexpr int MaxChunks = 10000;

std::uint32_t sizeField(const unsigned char *bytes, bool bigEndian)
{
    return bigEndian ? std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16
                           | std::uint32_t(bytes[2]) << 8 | bytes[3]
                     : std::uint32_t(bytes[3]) << 24 | std::uint32_t(bytes[2]) << 16
                           | std::uint32_t(bytes[1]) << 8 | bytes[0];
}

void putSizeField(unsigned char *bytes, std::uint32_t size, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        bytes[bigEndian ? 3 - i : i] = static_cast<unsigned char>(size >> (8 * i));
}

bool is(const unsigned char *bytes, const char *id)
{
    return std::memcmp(bytes, id, 4) == 0;
}

// A writer that cannot seek back (one writing to a pipe) leaves one of these as the data
// chunk's size, and the samples run to the end of the file. A size of 0 counts only where
// the RIFF size was not filled in either: a finished file with an empty data chunk has its
// RIFF size right.
bool placeholderDataSize(std::uint32_t size, std::uint32_t riffSize, std::int64_t rest,
                         std::int64_t fileSize)
{
    if (size == 0x7ffff000 || size == 0x7fffffff || size == 0xffffffff)
        return std::int64_t(size) > rest;
    return size == 0 && rest > 0 && std::int64_t(riffSize) != fileSize - 8;
}

// The entries of a LIST or INFO chunk, from `pos` up to `end`, walked as libsndfile reads
// them: marker, size and body, except for the markers "INFO" and "adtl", which stand alone;
// it stops at "exif", "data" or a zero marker. False for an entry that runs past the end of
// the file: libsndfile's byte count wraps around on it and it loops forever.
bool listEntriesFit(WaveReader::Source &src, std::int64_t pos, std::int64_t end, bool bigEndian,
                    int &budget)
{
    while (pos < end) {
        unsigned char entry[8];
        if (--budget < 0)
            return false;
        if (!src.readExactly(pos, entry, 8))
            return true;
        if (is(entry, "INFO") || is(entry, "adtl")) {
            pos += 4;
            continue;
        }
        if (is(entry, "exif") || is(entry, "data") || is(entry, "\0\0\0\0"))
            return true;
        const std::uint32_t size = sizeField(entry + 4, bigEndian);
        if (std::int64_t(size) > src.size - pos - 8)
            return false;
        pos += 8 + std::int64_t(size) + (size & 1);
    }
    return true;
}

// Only RIFF/WAVE files go on to libsndfile, so that its parsers for other formats never see
// them. libsndfile quietly shortens a data chunk that runs past the end of the file; such a
// file was cut short and plays nothing, unless its size is a placeholder left by a writer
// that could not seek back: then the data runs to the end of the file, and libsndfile is
// shown that length. Files that would send libsndfile into an endless loop are refused as
// well. Other oddities are left for libsndfile to judge.
bool looksLikeWholeWave(WaveReader::Source &src)
{
    unsigned char head[12];
    if (!src.readExactly(0, head, 12))
        return false;
    const bool bigEndian = is(head, "RIFX");
    if ((!bigEndian && !is(head, "RIFF")) || !is(head + 8, "WAVE"))
        return false;

    // libsndfile goes on reading chunks after the data, so this walk does too.
    int budget = MaxChunks;
    for (std::int64_t offset = 12; offset + 8 <= src.size;) {
        unsigned char chunk[8];
        if (--budget < 0)
            return false;
        if (!src.readExactly(offset, chunk, 8))
            return true;
        const std::uint32_t size = sizeField(chunk + 4, bigEndian);
        const std::int64_t body = offset + 8;
        const std::uint32_t riffSize = sizeField(head + 4, bigEndian);
        if (is(chunk, "data") && placeholderDataSize(size, riffSize, src.size - body, src.size)) {
            // Nothing follows the samples, so the walk ends here.
            src.patchAt = offset + 4;
            putSizeField(src.patch,
                         std::uint32_t(std::min<std::int64_t>(src.size - body, 0xffffffff)),
                         bigEndian);
            return true;
        }
        if (is(chunk, "data") && std::int64_t(size) > src.size - body)
            return false;
        // libsndfile reads a list of up to 8 bytes without walking it.
        if ((is(chunk, "LIST") || is(chunk, "INFO")) && size > 8
            && !listEntriesFit(src, body, std::min(body + std::int64_t(size), src.size),
                               bigEndian, budget))
            return false;
        offset = body + std::int64_t(size) + (size & 1);
    }
    return true;
}

float clean(float v)
{
    // Float files may hold anything; out of range clips, and what is no number is silence.
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

} // namespace

std::unique_ptr<WaveReader> WaveReader::openFile(const std::string &path)
{
    return openAt(AT_FDCWD, path);
}

std::unique_ptr<WaveReader> WaveReader::openAt(int folder, const std::string &name)
{
    // Opened without blocking and checked once open, so nothing can be swapped in between:
    // a pipe or device named like the sound would block or never end.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto source = std::make_unique<FdSource>(fd);
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    source->size = st.st_size;
    return open(std::move(source));
}

std::unique_ptr<WaveReader> WaveReader::openBytes(const void *data, std::size_t size)
{
    return open(std::make_unique<BytesSource>(data, size));
}

std::unique_ptr<WaveReader> WaveReader::open(std::unique_ptr<Source> source)
{
    if (source->size <= 0 || !looksLikeWholeWave(*source))
        return nullptr;

    std::unique_ptr<WaveReader> reader(new WaveReader);
    reader->m_source = std::move(source);
    SF_VIRTUAL_IO vio{ioLength, ioSeek, ioRead, ioWrite, ioTell};
    SF_INFO info{};
    reader->m_file = sf_open_virtual(&vio, SFM_READ, &info, reader->m_source.get());
    const int type = info.format & SF_FORMAT_TYPEMASK;
    if (!reader->m_file || (type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX)
        || info.channels < 1 || info.samplerate < 1 || info.frames <= 0)
        return nullptr;
    reader->m_rate = info.samplerate;
    reader->m_channels = info.channels;
    reader->m_frames = info.frames;
    return reader;
}

WaveReader::~WaveReader()
{
    if (m_file)
        sf_close(m_file);
}

std::int64_t WaveReader::read(float *out, std::int64_t maxFrames)
{
    if (maxFrames <= 0 || sf_error(m_file) != SF_ERR_NO_ERROR)
        return 0;
    const sf_count_t got = sf_readf_float(m_file, out, maxFrames);
    if (got <= 0)
        return 0;
    std::transform(out, out + got * m_channels, out, clean);
    return got;
}

} // namespace sound
