// Writes the countdown's end chime: a soft rising major triad of bell-like notes,
// 16-bit PCM mono at 44.1 kHz, about 1.3 seconds long.
// Usage: make_time_wav [path [seconds [rate [channels]]]]   (default: time.wav)
// With a length, the chime rings again and again until the file is that long, at the rate and
// with the channels given (every channel the same): long files for the sound stress tests.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int DefaultRate = 44100;
constexpr double Length = 1.3;   // seconds
constexpr double Attack = 0.006; // short rise, no click
constexpr double FadeOut = 0.08; // tail eased to silence at the very end
constexpr double Pi = 3.14159265358979323846;

struct Partial {
    double ratio;
    double gain;
    double decay; // seconds for the partial to fall to 1/e
};

// A warm bell: strong fundamental, quieter upper partials that die away sooner.
constexpr Partial Bell[] = {
    {1.0, 1.0, 0.45},
    {2.0, 0.30, 0.22},
    {3.0, 0.10, 0.12},
    {4.2, 0.04, 0.07},
};

struct Note {
    double start;     // seconds
    double frequency; // Hz
    double gain;
};

// C5, E5, G5: a gentle arpeggio up a major third and a fifth, the last note the loudest.
constexpr Note Notes[] = {
    {0.00, 523.25, 0.8},
    {0.14, 659.26, 0.8},
    {0.28, 783.99, 1.0},
};

// One chime at the given rate, 16-bit mono.
std::vector<short> chime(int rate)
{
    const int frames = int(Length * rate);
    std::vector<double> mix(frames, 0.0);

    for (const Note &note : Notes) {
        for (int i = int(note.start * rate); i < frames; ++i) {
            const double t = double(i) / rate - note.start;
            const double rise = std::min(1.0, t / Attack);
            double v = 0.0;
            for (const Partial &p : Bell) {
                const double phase = 2 * Pi * note.frequency * p.ratio * t;
                v += p.gain * std::exp(-t / p.decay) * std::sin(phase);
            }
            mix[i] += note.gain * rise * v;
        }
    }

    double peak = 1e-9;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    const double scale = 0.5 / peak; // peak at -6 dBFS: soft, not startling
    std::vector<short> pcm(frames);
    for (int i = 0; i < frames; ++i) {
        const double left = double(frames - 1 - i) / rate;
        const double fade = std::min(1.0, left / FadeOut);
        pcm[i] = short(std::lround(std::clamp(mix[i] * scale * fade, -1.0, 1.0) * 32767.0));
    }
    return pcm;
}

} // namespace

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "time.wav";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 0.0;
    const int rate = argc > 3 ? std::atoi(argv[3]) : DefaultRate;
    const int channels = argc > 4 ? std::atoi(argv[4]) : 1;
    if (argc > 5 || (argc > 2 && !(seconds > 0 && seconds <= 3600)) || rate < 8000 || rate > 384000
        || channels < 1 || channels > 8) {
        std::fprintf(stderr, "usage: make_time_wav [path [seconds [rate [channels]]]]\n");
        return 64;
    }

    const std::vector<short> one = chime(rate);
    const sf_count_t frames = argc > 2 ? sf_count_t(std::llround(seconds * rate)) : sf_count_t(one.size());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_time_wav: cannot write %s: %s\n", path, sf_strerror(nullptr));
        return 1;
    }
    // Written a second at a time: a long file never sits in memory whole.
    std::vector<short> block;
    sf_count_t written = 0;
    for (sf_count_t at = 0; at < frames;) {
        const sf_count_t n = std::min<sf_count_t>(frames - at, rate);
        block.clear();
        for (sf_count_t i = 0; i < n; ++i)
            block.insert(block.end(), channels, one[std::size_t((at + i) % sf_count_t(one.size()))]);
        const sf_count_t w = sf_writef_short(file, block.data(), n);
        written += w;
        at += n;
        if (w != n)
            break;
    }
    sf_close(file);
    if (written != frames) {
        std::fprintf(stderr, "make_time_wav: short write to %s\n", path);
        return 1;
    }
    return 0;
}
