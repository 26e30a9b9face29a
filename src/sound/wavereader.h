#pragma once
// Reads a RIFF/WAVE file in any encoding libsndfile knows, a chunk at a time, as float
// samples. Refuses anything that is not a whole wave file before libsndfile parses it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

typedef struct sf_private_tag SNDFILE;

namespace sound {

class WaveReader {
public:
    // A regular, non-empty file at `path` (a pipe, device or folder of that name is refused
    // without ever blocking), or nothing.
    static std::unique_ptr<WaveReader> openFile(const std::string &path);
    // The same for `name` taken relative to the open folder `folder` (AT_FDCWD: the current
    // one), by the system alone, so any bytes and any depth of folder serve.
    static std::unique_ptr<WaveReader> openAt(int folder, const std::string &name);
    // The same over bytes in memory, which must outlive the reader.
    static std::unique_ptr<WaveReader> openBytes(const void *data, std::size_t size);

    ~WaveReader();
    WaveReader(const WaveReader &) = delete;
    WaveReader &operator=(const WaveReader &) = delete;

    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    std::int64_t frames() const { return m_frames; }

    // Up to `maxFrames` interleaved frames into `out`, each sample finite and within [-1, 1].
    // 0 at the end of the data or on a decoding error.
    std::int64_t read(float *out, std::int64_t maxFrames);

    struct Source; // the bytes libsndfile reads through

private:
    WaveReader() = default;
    static std::unique_ptr<WaveReader> open(std::unique_ptr<Source> source);

    std::unique_ptr<Source> m_source;
    SNDFILE *m_file = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    std::int64_t m_frames = 0;
};

} // namespace sound
