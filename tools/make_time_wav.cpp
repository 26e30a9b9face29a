// Writes the countdown's end chime: a soft rising major triad of bell-like notes,
// 16-bit PCM mono at 44.1 kHz, about 1.3 seconds long.
// Usage: make_time_wav [path]   (default: time.wav)

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rate = 44100;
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

} // namespace

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "time.wav";
    const int frames = int(Length * Rate);
    std::vector<double> mix(frames, 0.0);

    for (const Note &note : Notes) {
        for (int i = int(note.start * Rate); i < frames; ++i) {
            const double t = double(i) / Rate - note.start;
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
        const double left = double(frames - 1 - i) / Rate;
        const double fade = std::min(1.0, left / FadeOut);
        pcm[i] = short(std::lround(std::clamp(mix[i] * scale * fade, -1.0, 1.0) * 32767.0));
    }

    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_time_wav: cannot write %s: %s\n", path, sf_strerror(nullptr));
        return 1;
    }
    const sf_count_t written = sf_writef_short(file, pcm.data(), frames);
    sf_close(file);
    if (written != frames) {
        std::fprintf(stderr, "make_time_wav: short write to %s\n", path);
        return 1;
    }
    return 0;
}
