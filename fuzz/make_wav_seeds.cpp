// Writes the wave fuzzer's starting inputs: short files in every encoding libsndfile writes
// into a wave file, an MP3 stream wrapped in one, a big-endian one, one with the extra chunks
// players meet, and the PCM one as written through a pipe, with placeholder sizes.
// Usage: make_wav_seeds DIR

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Seed {
    const char *name;
    int format;
    int rate;
    int channels;
    int frames;
    bool extras = false; // text, cue points, instrument and broadcast chunks
};

// Mostly a few hundred frames; a couple run past the decoder's 4096-frame chunk.
const Seed Seeds[] = {
    {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 300},
    {"pcm8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1, 5000},
    {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 200},
    {"pcm32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 22050, 1, 200},
    {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, 200},
    {"double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 44100, 1, 100},
    {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, 300},
    {"alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 1, 300},
    {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 2, 1200},
    {"msadpcm.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 1, 9000},
    {"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, 640},
    {"g721.wav", SF_FORMAT_WAV | SF_FORMAT_G721_32, 8000, 1, 400},
    {"nms16.wav", SF_FORMAT_WAV | SF_FORMAT_NMS_ADPCM_16, 8000, 1, 400},
    {"wavex.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 32000, 6, 60},
    {"wavex-float.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 48000, 2, 100},
    {"rifx.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 16000, 1, 200},
    {"chunks.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 100, true},
};

void addExtras(SNDFILE *file)
{
    sf_set_string(file, SF_STR_TITLE, "seed");
    sf_set_string(file, SF_STR_ARTIST, "fuzz");

    SF_CUES cues{};
    cues.cue_count = 2;
    for (int i = 0; i < 2; ++i) {
        cues.cue_points[i].indx = i + 1;
        cues.cue_points[i].position = uint32_t(i * 50);
        cues.cue_points[i].fcc_chunk = 0x61746164; // "data"
        cues.cue_points[i].sample_offset = uint32_t(i * 50);
    }
    sf_command(file, SFC_SET_CUE, &cues, sizeof cues);

    SF_INSTRUMENT inst{};
    inst.basenote = 60;
    inst.velocity_hi = 127;
    inst.key_hi = 127;
    inst.loop_count = 1;
    inst.loops[0].mode = SF_LOOP_FORWARD;
    inst.loops[0].end = 99;
    inst.loops[0].count = 1;
    sf_command(file, SFC_SET_INSTRUMENT, &inst, sizeof inst);

    SF_BROADCAST_INFO bext{};
    std::snprintf(bext.description, sizeof bext.description, "seed");
    sf_command(file, SFC_SET_BROADCAST_INFO, &bext, sizeof bext);
}

std::vector<short> tone(int rate, int channels, int frames)
{
    std::vector<short> samples(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[size_t(i * channels + c)] =
                short(std::lround(20000.0 * std::sin(2 * Pi * (440.0 + 110.0 * c) * i / rate)));
    return samples;
}

bool write(const std::string &path, const Seed &seed)
{
    SF_INFO info{};
    info.samplerate = seed.rate;
    info.channels = seed.channels;
    info.format = seed.format;
    if (!sf_format_check(&info)) {
        std::fprintf(stderr, "make_wav_seeds: %s: libsndfile cannot write it, skipped\n",
                     seed.name);
        return true;
    }
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_wav_seeds: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    if (seed.extras)
        addExtras(file);
    const std::vector<short> samples = tone(seed.rate, seed.channels, seed.frames);
    const bool ok = sf_writef_short(file, samples.data(), seed.frames) == seed.frames;
    if (!ok)
        std::fprintf(stderr, "make_wav_seeds: %s: %s\n", path.c_str(), sf_strerror(file));
    sf_close(file);
    return ok;
}

void put16(std::string &s, unsigned v)
{
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}

void put32(std::string &s, uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// libsndfile reads MP3 inside a wave file but writes it only as a bare stream, so the stream
// gets its wave header here.
bool writeMp3Wave(const std::string &dir)
{
    constexpr int Rate = 8000;
    constexpr int Frames = 2304;
    const std::string rawPath = dir + "/mp3.raw";
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE *file = sf_open(rawPath.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_wav_seeds: no MP3 encoder, mp3.wav skipped\n");
        return true;
    }
    const std::vector<short> samples = tone(Rate, 1, Frames);
    sf_writef_short(file, samples.data(), Frames);
    sf_close(file);
    std::ifstream in(rawPath, std::ios::binary);
    const std::string stream{std::istreambuf_iterator<char>(in), {}};
    in.close();
    std::remove(rawPath.c_str());

    std::string fmt; // MPEGLAYER3WAVEFORMAT
    put16(fmt, 0x55); // MPEG layer III
    put16(fmt, 1);
    put32(fmt, Rate);
    put32(fmt, 1000); // average bytes per second
    put16(fmt, 1); // block align
    put16(fmt, 0); // bits per sample
    put16(fmt, 12); // size of what follows
    put16(fmt, 1); // MPEG layer III id
    put32(fmt, 2); // no padding
    put16(fmt, 72); // block size
    put16(fmt, 1); // frames per block
    put16(fmt, 0); // codec delay
    std::string body = "WAVE";
    body += "fmt ";
    put32(body, uint32_t(fmt.size()));
    body += fmt;
    body += "fact";
    put32(body, 4);
    put32(body, Frames);
    body += "data";
    put32(body, uint32_t(stream.size()));
    body += stream;
    if (stream.size() & 1)
        body += '\0';
    std::string wave = "RIFF";
    put32(wave, uint32_t(body.size()));
    wave += body;
    std::ofstream out(dir + "/mp3.wav", std::ios::binary);
    out << wave;
    return bool(out);
}

// The PCM seed as a writer to a pipe leaves it: the sizes it could not go back to fill in
// stay placeholders.
bool writePiped(const std::string &dir)
{
    std::ifstream in(dir + "/pcm16.wav", std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), {}};
    const size_t data = whole.find("data", 12);
    if (whole.size() < 12 || data == std::string::npos)
        return false;
    const struct {
        const char *name;
        uint32_t riff;
        uint32_t size;
    } kinds[] = {{"piped-ffffffff.wav", 0xffffffff, 0xffffffff},
                 {"piped-7ffff000.wav", 0x7ffff024, 0x7ffff000},
                 {"piped-zero.wav", 0, 0}};
    for (const auto &kind : kinds) {
        std::string riff, size;
        put32(riff, kind.riff);
        put32(size, kind.size);
        std::string piped = whole;
        piped.replace(4, 4, riff);
        piped.replace(data + 4, 4, size);
        std::ofstream out(dir + "/" + kind.name, std::ios::binary);
        out << piped;
        if (!out)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_wav_seeds DIR\n");
        return 2;
    }
    bool ok = true;
    for (const Seed &seed : Seeds)
        ok = write(std::string(argv[1]) + "/" + seed.name, seed) && ok;
    ok = writeMp3Wave(argv[1]) && ok;
    ok = writePiped(argv[1]) && ok;
    return ok ? 0 : 1;
}
