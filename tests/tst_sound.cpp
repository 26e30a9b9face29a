// The real sound layer: every wave encoding reads back as the signal that was written, broken
// or foreign files (and pipes, devices, folders) are refused, channels and rates convert to the
// output's, and the player streams every frame of any file through its bounded queue, never
// holds up the caller, lets a newer request win at once, and survives a server that never
// answers, no server at all and its own death mid-sound.

#include "sound/converter.h"
#include "sound/output.h"
#include "sound/pulseoutput.h"
#include "sound/wavereader.h"
#include "sound/wavsound.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using sound::AudioFormat;
using sound::Converter;
using sound::WaveReader;
using sound::WaveSoundPlayer;

Q_DECLARE_METATYPE(std::vector<float>)
Q_DECLARE_METATYPE(sound::AudioFormat)

namespace {

constexpr double Pi = 3.14159265358979323846;

// A tone per channel, each at its own pitch, so swapped or mixed channels show.
std::vector<qint16> tone(int rate, int channels, qint64 frames)
{
    std::vector<qint16> samples(size_t(frames * channels));
    for (qint64 i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double phase = 2 * Pi * (440.0 + 220.0 * c) * double(i) / rate;
            samples[size_t(i * channels + c)] = qint16(std::lround(20000.0 * std::sin(phase)));
        }
    }
    return samples;
}

// A title makes libsndfile write a LIST chunk ahead of the samples.
bool writeSound(const QString &path, int format, int rate, int channels, qint64 frames,
                const char *title = nullptr)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    if (title)
        sf_set_string(file, SF_STR_TITLE, title);
    // Float files hold the samples scaled to [-1, 1], as any player expects.
    sf_command(file, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
    const std::vector<qint16> samples = tone(rate, channels, frames);
    const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    return ok;
}

QByteArray le32(quint32 v)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(v, bytes.data());
    return bytes;
}

QByteArray le16(quint16 v)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(v, bytes.data());
    return bytes;
}

// A 16-bit PCM wave file made byte by byte, so that any rate a header can carry is possible
// (libsndfile's writer refuses some that its reader opens).
QByteArray pcm16Wave(quint32 rate, int channels, qint64 frames)
{
    const quint32 align = quint32(2 * channels);
    QByteArray data(qsizetype(frames) * qsizetype(align), '\0');
    auto *s = reinterpret_cast<qint16 *>(data.data());
    for (qint64 i = 0; i < frames * channels; ++i)
        s[i] = qToLittleEndian(qint16((i * 37) % 20000 - 10000));
    return "RIFF" + le32(quint32(36 + data.size())) + "WAVE" + "fmt " + le32(16) + le16(1)
        + le16(quint16(channels)) + le32(rate) + le32(rate * align) + le16(quint16(align))
        + le16(16) + "data" + le32(quint32(data.size())) + data;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::vector<float> readWhole(WaveReader &reader)
{
    std::vector<float> all;
    std::vector<float> chunk(size_t(1000 * reader.channels()));
    while (const std::int64_t got = reader.read(chunk.data(), 1000))
        all.insert(all.end(), chunk.begin(), chunk.begin() + got * reader.channels());
    return all;
}

// How far the samples stray from the tone that was written: the root mean square of the
// difference over that of the tone.
double noiseRatio(const std::vector<float> &samples, int rate, int channels, qint64 frames)
{
    const std::vector<qint16> expected = tone(rate, channels, frames);
    double noise = 0, signal = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const double d = double(samples[i]) * 32768.0 - expected[i];
        noise += d * d;
        signal += double(expected[i]) * expected[i];
    }
    return std::sqrt(noise / signal);
}

// An output that takes everything at once (unless paused), counts it and logs its streams.
// Its device look-up ends as the test says: found, absent, or never (a server that hangs).
class FakeOutput final : public sound::Output {
public:
    explicit FakeOutput(AudioFormat format = {48000, 2}, Device device = Device::Ready)
        : lookUpEnds(device), m_format(format)
    {
    }

    // How the device look-up ends; Looking: a server that does not answer (for now).
    std::atomic<Device> lookUpEnds;
    // A server that takes no stream (for now): an opened one stays Starting.
    std::atomic<bool> held{false};
    // Runs on the player's thread as each stream opens.
    std::function<void()> onOpen;
    std::atomic<bool> paused{false};
    std::atomic<qint64> frames{0};
    std::atomic<int> streams{0};
    std::atomic<bool> badSample{false};

    QStringList log() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    void resume()
    {
        paused = false;
        wake();
    }

    // The player's clock is the test's: a wait ends only when something wakes it.
    void wait(std::int64_t) override
    {
        std::unique_lock lock(m_mutex);
        m_woken.wait(lock, [this] { return m_wake; });
        m_wake = false;
    }
    void wake() override
    {
        std::lock_guard lock(m_mutex);
        m_wake = true;
        m_woken.notify_all();
    }
    void lookUp() override {}
    Device device() override { return lookUpEnds; }
    AudioFormat format() override { return m_format; }
    void open() override
    {
        if (onOpen)
            onOpen();
        ++streams;
        m_draining = false;
        note("open");
    }
    Stream stream() override
    {
        if (held)
            return Stream::Starting;
        return m_draining ? Stream::Drained : Stream::Playing;
    }
    std::int64_t writable() override { return paused ? 0 : 1 << 20; }
    void write(const float *samples, std::int64_t count) override
    {
        for (std::int64_t i = 0; i < count * m_format.channels; ++i)
            if (!(std::abs(samples[i]) <= 1.5f))
                badSample = true;
        frames += count;
    }
    void drain() override
    {
        m_draining = true;
        note("drain");
    }
    void close() override { note("close"); }
    void shutdown() override { note("shutdown"); }

private:
    void note(const char *what)
    {
        std::lock_guard lock(m_mutex);
        m_log << what;
    }

    const AudioFormat m_format;
    bool m_draining = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_wake = false;
    QStringList m_log;
};

using OpenFile = std::function<std::unique_ptr<WaveReader>(int folder, const std::string &name)>;

// A player on a fake output and a virtual clock, with its notifications recorded.
struct Player {
    explicit Player(AudioFormat format = {48000, 2},
                    sound::Output::Device device = sound::Output::Device::Ready,
                    OpenFile open = {})
        : output(new FakeOutput(format, device)),
          player(std::make_unique<WaveSoundPlayer>(
              std::unique_ptr<sound::Output>(output),
              WaveSoundPlayer::Environment{std::move(open),
                                           [clock = clockMs] { return clock->load(); }}))
    {
    }

    // Moves the player's clock on and lets its thread look at it.
    void advance(std::int64_t ms)
    {
        *clockMs += ms;
        output->wake();
    }

    std::shared_ptr<std::atomic<std::int64_t>> clockMs =
        std::make_shared<std::atomic<std::int64_t>>(1000000);
    FakeOutput *output; // owned by the player
    std::unique_ptr<WaveSoundPlayer> player;
    QSignalSpy opened{player.get(), &WaveSoundPlayer::opened};
    QSignalSpy finished{player.get(), &WaveSoundPlayer::finished};
};

// Restores the working directory however the test leaves.
struct CurrentDirGuard {
    QString saved = QDir::currentPath();
    ~CurrentDirGuard() { QDir::setCurrent(saved); }
};

constexpr int WaitMs = 60000;
// A call that must not wait returns within a millisecond, and never if it waits on what the test
// blocks for ever (a server that never answers, a pipe with no writer): this much only tells
// that from a slow, busy machine. How fast it returns is for bench/run.sh.
constexpr int PromptMs = 10000;

} // namespace

class TestSound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void readsEveryEncoding_data();
    void readsEveryEncoding();
    void refusesUnplayableFiles_data();
    void refusesUnplayableFiles();
    void cleansFloatSamples();

    void mixesChannels_data();
    void mixesChannels();
    void resamplesFaithfully();

    void playsEveryFrame_data();
    void playsEveryFrame();
    void queueBoundsWhatIsDecodedAhead();
    void refusedFilesPlayNothing();
    void newerRequestStopsOlderAtOnce();
    void findsTimeWavInCurrentDirectory();
    void hungServerHoldsNothingUp();
    void noServerPlaysNothing();
    void dyingMidSoundIsSafe();
    void wakeBeforeWaitIsKept();

    void findsTimeWavInAnyFolder_data();
    void findsTimeWavInAnyFolder();
    void readsFilesWrittenThroughAPipe_data();
    void readsFilesWrittenThroughAPipe();
    void converterRefusesRatesOfZeroOrLess_data();
    void converterRefusesRatesOfZeroOrLess();
    void streamStartsWithEnoughQueued_data();
    void streamStartsWithEnoughQueued();
    void stuckDecoderIsBounded();
    void lateSoundIsDropped_data();
    void lateSoundIsDropped();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// Frames written for each good file; short enough to keep the test quick.
constexpr int ToneFrames = 5000;

struct Encoding {
    const char *name;
    int format;
    int rate;
    int channels;
    double tolerance; // noise ratio the encoding may add to a 16-bit signal
    const char *title = nullptr;
};

constexpr Encoding Encodings[] = {
    {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0},
    {"pcm8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1, 0.02},
    {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 0},
    {"pcm32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 22050, 1, 0},
    {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, 0},
    {"double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 44100, 1, 0},
    {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, 0.03},
    {"alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 1, 0.03},
    {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 2, 0.08},
    {"msadpcm.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 1, 0.02},
    {"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, 0.3},
    {"wavex.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 32000, 6, 0},
    {"titled.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0, "Time is up"},
};

void TestSound::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The real output must find no sound server, whatever runs on this machine.
    qputenv("PULSE_SERVER", QFile::encodeName("unix:" + path("no-server")));
    for (const Encoding &e : Encodings)
        QVERIFY2(writeSound(path(e.name), e.format, e.rate, e.channels, ToneFrames, e.title),
                 e.name);

    // Broken and foreign files, cut from a good one where that shows the fault best.
    const QByteArray good = readAll(path("pcm16.wav"));
    QVERIFY(good.size() > 1000);
    QVERIFY(writeBytes(path("empty.wav"), {}));
    QVERIFY(writeBytes(path("header-cut.wav"), good.left(30)));
    QVERIFY(writeBytes(path("data-cut.wav"), good.left(good.size() / 2)));
    QVERIFY(writeBytes(path("text.wav"), "This is not a sound, just some words.\n"));
    // A LIST chunk whose second entry claims almost 4 GiB: libsndfile's count of the bytes
    // read wraps around and it reads the list forever.
    QCOMPARE(good.mid(36, 4), QByteArray("data"));
    const QByteArray list = QByteArray("INFO") + "INAM" + le32(6) + QByteArray("seed\0\0", 6)
        + "IXYZ" + le32(0xffffffe9);
    QByteArray overrun = good.left(36) + "LIST" + le32(quint32(list.size())) + list + good.mid(36);
    overrun.replace(4, 4, le32(quint32(overrun.size() - 8)));
    QVERIFY(writeBytes(path("list-overrun.wav"), overrun));
    QVERIFY(writeBytes(path("rate-0.wav"), pcm16Wave(0, 1, 16)));
    QVERIFY(writeSound(path("aiff.wav"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1, ToneFrames));
    QVERIFY(writeSound(path("no-frames.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0));
    QVERIFY(QDir(m_dir.path()).mkdir("folder.wav"));
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.wav")).constData(), 0600), 0);
    QVERIFY(QFile::link("/dev/zero", path("device.wav")));
    QVERIFY(writeBytes(path("long.wav"), pcm16Wave(48000, 2, 48000 * 20)));

    // A writer's placeholder for the data size after a list that loops libsndfile: still refused.
    QByteArray loopingPiped = overrun;
    const qsizetype dataAt = loopingPiped.indexOf("data", 36);
    QVERIFY(dataAt > 36);
    loopingPiped.replace(dataAt + 4, 4, le32(0xffffffff));
    QVERIFY(writeBytes(path("list-overrun-piped.wav"), loopingPiped));
    // A finished file whose data chunk is empty, a list after it: a size of 0 that is meant.
    QByteArray emptyData = pcm16Wave(8000, 1, 0) + "LIST" + le32(4) + "INFO";
    emptyData.replace(4, 4, le32(quint32(emptyData.size() - 8)));
    QVERIFY(writeBytes(path("empty-data-then-list.wav"), emptyData));
}

void TestSound::readsEveryEncoding_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("tolerance");
    for (const Encoding &e : Encodings)
        QTest::newRow(e.name) << QString(e.name) << e.rate << e.channels << e.tolerance;
}

void TestSound::readsEveryEncoding()
{
    QFETCH(QString, file);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, tolerance);

    const std::unique_ptr<WaveReader> reader =
        WaveReader::openFile(QFile::encodeName(path(file)).toStdString());
    QVERIFY(reader);
    QCOMPARE(reader->sampleRate(), rate);
    QCOMPARE(reader->channels(), channels);
    // Block codecs round the length up to whole blocks.
    QVERIFY2(reader->frames() >= ToneFrames && reader->frames() < ToneFrames + 2048,
             QByteArray::number(qint64(reader->frames())));
    const std::vector<float> samples = readWhole(*reader);
    QCOMPARE(qint64(samples.size()), reader->frames() * channels);
    const double noise = noiseRatio(samples, rate, channels, ToneFrames);
    QVERIFY2(noise <= tolerance, QByteArray::number(noise));

    // The same bytes from memory read the same.
    const QByteArray bytes = readAll(path(file));
    const std::unique_ptr<WaveReader> fromBytes =
        WaveReader::openBytes(bytes.constData(), size_t(bytes.size()));
    QVERIFY(fromBytes);
    QCOMPARE(readWhole(*fromBytes), samples);
}

void TestSound::refusesUnplayableFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << "missing.wav";
    QTest::newRow("empty") << "empty.wav";
    QTest::newRow("header cut short") << "header-cut.wav";
    QTest::newRow("data cut short") << "data-cut.wav";
    QTest::newRow("text") << "text.wav";
    QTest::newRow("list entry runs past the end") << "list-overrun.wav";
    QTest::newRow("rate 0") << "rate-0.wav";
    QTest::newRow("aiff, not a wave file") << "aiff.wav";
    QTest::newRow("no frames") << "no-frames.wav";
    QTest::newRow("a folder") << "folder.wav";
    QTest::newRow("a pipe with no writer") << "fifo.wav";
    QTest::newRow("a device") << "device.wav";
    QTest::newRow("placeholder data size after a looping list") << "list-overrun-piped.wav";
    QTest::newRow("empty data chunk of a finished file") << "empty-data-then-list.wav";
}

void TestSound::refusesUnplayableFiles()
{
    QFETCH(QString, file);
    QVERIFY(!WaveReader::openFile(QFile::encodeName(path(file)).toStdString()));
    // The same bytes from memory (the test's own read would block on the pipe or never end).
    if (QFileInfo(path(file)).isFile() && !QFileInfo(path(file)).isSymLink()) {
        const QByteArray bytes = readAll(path(file));
        QVERIFY(!WaveReader::openBytes(bytes.constData(), size_t(bytes.size())));
    }
}

void TestSound::cleansFloatSamples()
{
    // Float files may hold anything; out of range clips to the nearer end, no number is silence.
    const std::vector<float> written = {0.5f,  1.5f,     -1.5f,     1e20f, -1e20f,
                                        3e38f, INFINITY, -INFINITY, NAN,   -0.25f};
    const std::vector<float> expected = {0.5f, 1.0f, -1.0f, 1.0f, -1.0f,
                                         1.0f, 0.0f, 0.0f,  0.0f, -0.25f};
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *file = sf_open(QFile::encodeName(path("extremes.wav")).constData(), SFM_WRITE, &info);
    QVERIFY(file);
    const sf_count_t wrote = sf_writef_float(file, written.data(), sf_count_t(written.size()));
    sf_close(file);
    QCOMPARE(wrote, sf_count_t(written.size()));

    const auto reader = WaveReader::openFile(QFile::encodeName(path("extremes.wav")).toStdString());
    QVERIFY(reader);
    QCOMPARE(readWhole(*reader), expected);
}

void TestSound::mixesChannels_data()
{
    QTest::addColumn<int>("inChannels");
    QTest::addColumn<int>("outChannels");
    QTest::addColumn<std::vector<float>>("in");
    QTest::addColumn<std::vector<float>>("expected");

    QTest::newRow("same count") << 2 << 2 << std::vector<float>{0.1f, -0.2f}
                                << std::vector<float>{0.1f, -0.2f};
    QTest::newRow("stereo to mono: the mean")
        << 2 << 1 << std::vector<float>{0.2f, 0.4f, -0.5f, 0.5f} << std::vector<float>{0.3f, 0.0f};
    QTest::newRow("mono to stereo: both") << 1 << 2 << std::vector<float>{0.25f, -0.5f}
                                          << std::vector<float>{0.25f, 0.25f, -0.5f, -0.5f};
    QTest::newRow("stereo to 4: the rest silent")
        << 2 << 4 << std::vector<float>{0.1f, 0.2f} << std::vector<float>{0.1f, 0.2f, 0.0f, 0.0f};
    // 10 channels to stereo: the even ones left, the odd ones right, each side their mean.
    std::vector<float> ten;
    for (int c = 0; c < 10; ++c)
        ten.push_back(c % 2 ? -0.1f * float(c) : 0.1f * float(c));
    QTest::newRow("10 to stereo") << 10 << 2 << ten << std::vector<float>{0.4f, -0.5f};
    QTest::newRow("6 to mono") << 6 << 1 << std::vector<float>{0.6f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f}
                               << std::vector<float>{0.2f};
}

void TestSound::mixesChannels()
{
    QFETCH(int, inChannels);
    QFETCH(int, outChannels);
    QFETCH(std::vector<float>, in);
    QFETCH(std::vector<float>, expected);

    Converter converter({8000, inChannels}, {8000, outChannels});
    std::vector<float> out;
    QVERIFY(converter.process(in.data(), std::int64_t(in.size()) / inChannels,
                              [&](const float *frames, std::int64_t count) {
                                  out.insert(out.end(), frames, frames + count * outChannels);
                                  return true;
                              }));
    QVERIFY(converter.finish([](const float *, std::int64_t) { return true; }));
    QCOMPARE(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i)
        QVERIFY2(std::abs(out[i] - expected[i]) < 1e-6f, QByteArray::number(i));
}

void TestSound::resamplesFaithfully()
{
    // A second of a 1 kHz tone from 44.1 to 48 kHz: as many frames as the time takes, and the
    // same tone (a linear interpolation would leave audible distortion far above this).
    constexpr int InRate = 44100, OutRate = 48000;
    std::vector<float> in(InRate);
    for (int i = 0; i < InRate; ++i)
        in[size_t(i)] = float(0.5 * std::sin(2 * Pi * 1000.0 * i / InRate));
    Converter converter({InRate, 1}, {OutRate, 1});
    std::vector<float> out;
    qint64 pieces = 0;
    const Converter::Emit collect = [&](const float *frames, std::int64_t count) {
        ++pieces;
        [&] { QVERIFY(count <= Converter::MaxOutputFrames); }();
        out.insert(out.end(), frames, frames + count);
        return true;
    };
    // In chunks of the size the player reads, as it streams.
    const std::int64_t chunk = converter.inputChunkFrames();
    for (std::int64_t at = 0; at < InRate; at += chunk)
        QVERIFY(converter.process(in.data() + at, std::min<std::int64_t>(chunk, InRate - at), collect));
    QVERIFY(converter.finish(collect));
    QVERIFY2(std::abs(qint64(out.size()) - OutRate) <= 2, QByteArray::number(qint64(out.size())));
    QVERIFY(pieces > 1);

    double noise = 0, signal = 0;
    for (int i = 1000; i < OutRate - 1000; ++i) {
        const double ideal = 0.5 * std::sin(2 * Pi * 1000.0 * i / OutRate);
        noise += (out[size_t(i)] - ideal) * (out[size_t(i)] - ideal);
        signal += ideal * ideal;
    }
    QVERIFY2(std::sqrt(noise / signal) < 0.001, QByteArray::number(std::sqrt(noise / signal)));
}

void TestSound::playsEveryFrame_data()
{
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<AudioFormat>("output");

    const AudioFormat stereo48{48000, 2};
    // Rates from the lowest libsndfile opens to its highest, up and down to the output's.
    QTest::newRow("1 Hz") << 1u << 1 << qint64(16) << stereo48;
    QTest::newRow("8 Hz, 76 bytes") << 8u << 1 << qint64(16) << stereo48;
    QTest::newRow("49 Hz stereo") << 49u << 2 << qint64(100) << stereo48;
    QTest::newRow("8 kHz") << 8000u << 1 << qint64(8000) << stereo48;
    QTest::newRow("44.1 kHz to a mono 44.1 kHz output") << 44100u << 1 << qint64(44100)
                                                        << AudioFormat{44100, 1};
    QTest::newRow("96 kHz") << 96000u << 2 << qint64(96000) << stereo48;
    QTest::newRow("384 kHz") << 384000u << 2 << qint64(384000) << stereo48;
    QTest::newRow("highest rate") << 2147483647u << 1 << qint64(100000) << stereo48;
    // Channels mixed down or spread.
    QTest::newRow("6 channels") << 48000u << 6 << qint64(48000) << stereo48;
    QTest::newRow("10 channels") << 44100u << 10 << qint64(44100) << stereo48;
    QTest::newRow("255 channels") << 22050u << 255 << qint64(22050) << stereo48;
    QTest::newRow("stereo to 8 channels") << 48000u << 2 << qint64(4800) << AudioFormat{48000, 8};
    // Lengths: no cap but the file.
    QTest::newRow("0.01 s") << 48000u << 2 << qint64(480) << stereo48;
    QTest::newRow("200 s") << 48000u << 2 << qint64(48000) * 200 << stereo48;
}

void TestSound::playsEveryFrame()
{
    QFETCH(quint32, rate);
    QFETCH(int, channels);
    QFETCH(qint64, frames);
    QFETCH(AudioFormat, output);

    const QString file = path(QStringLiteral("every-frame.wav"));
    QVERIFY(writeBytes(file, pcm16Wave(rate, channels, frames)));
    Player p(output);
    p.player->playSound(file);
    QVERIFY(p.finished.wait(WaitMs));

    QCOMPARE(p.opened.size(), 1);
    QCOMPARE(p.opened.at(0).at(0).toUInt(), rate);
    QCOMPARE(p.opened.at(0).at(1).toInt(), channels);
    QCOMPARE(p.opened.at(0).at(2).toLongLong(), frames);

    const WaveSoundPlayer::Counters c = p.player->counters();
    QCOMPARE(c.framesRead, frames);
    QCOMPARE(p.output->frames.load(), c.framesWritten);
    // The file's time in the output's frames, to within a frame or two of rounding.
    const double expected = double(frames) * output.sampleRate / rate;
    QVERIFY2(std::abs(double(c.framesWritten) - expected) <= 2.0,
             QByteArray::number(c.framesWritten) + " frames for " + QByteArray::number(expected));
    QVERIFY(!p.output->badSample);
    QCOMPARE(c.queueCapacity, qint64(output.sampleRate));
    QVERIFY(c.queueHighWater <= c.queueCapacity);
    // Played out: drained before the stream closed, or never opened for want of frames.
    const QStringList expectedLog = c.framesWritten > 0
        ? QStringList{"open", "drain", "close"}
        : QStringList{};
    QCOMPARE(p.output->log(), expectedLog);
}

void TestSound::queueBoundsWhatIsDecodedAhead()
{
    // An output that takes nothing for now: the decoder fills the queue and waits there.
    Player p;
    p.output->paused = true;
    p.player->playSound(path("long.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(p.player->counters().queueSize, qint64(48000), WaitMs);
    const WaveSoundPlayer::Counters full = p.player->counters();
    QVERIFY2(full.framesRead <= 48000 + Converter::MaxOutputFrames,
             QByteArray::number(full.framesRead));
    QCOMPARE(full.queueHighWater, full.queueCapacity);
    QCOMPARE(p.finished.size(), 0);

    p.output->resume();
    QVERIFY(p.finished.wait(WaitMs));
    const WaveSoundPlayer::Counters done = p.player->counters();
    QCOMPARE(done.framesRead, qint64(48000 * 20));
    QCOMPARE(done.framesWritten, qint64(48000 * 20));
    QCOMPARE(done.queueHighWater, done.queueCapacity);
}

void TestSound::refusedFilesPlayNothing()
{
    // Every file the reader refuses: the request ends, nothing opens, no stream starts.
    const char *refused[] = {"missing.wav",    "empty.wav",  "header-cut.wav", "data-cut.wav",
                             "text.wav",       "aiff.wav",   "no-frames.wav",  "folder.wav",
                             "list-overrun.wav", "fifo.wav", "device.wav",     "rate-0.wav"};
    Player p;
    for (const char *name : refused) {
        QElapsedTimer clock;
        clock.start();
        p.player->playSound(path(name));
        QVERIFY2(clock.elapsed() < PromptMs, name);
        QVERIFY2(p.finished.wait(WaitMs), name);
    }
    QCOMPARE(p.opened.size(), 0);
    QCOMPARE(p.output->streams.load(), 0);
}

void TestSound::newerRequestStopsOlderAtOnce()
{
    Player p;
    p.output->paused = true;
    p.player->playSound(path("long.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(p.output->streams.load(), 1, WaitMs);
    p.opened.clear();

    // The long sound's stream closes before the new one opens, and only the new one counts.
    p.player->playSound(path("alaw.wav"));
    p.output->resume();
    QVERIFY(p.finished.wait(WaitMs));
    QCOMPARE(p.output->log(), (QStringList{"open", "close", "open", "drain", "close"}));
    QCOMPARE(p.finished.size(), 1);
    QCOMPARE(p.opened.size(), 1);
    QCOMPARE(p.opened.at(0).at(0).toInt(), 8000);
    QCOMPARE(p.player->counters().framesRead, qint64(ToneFrames));

    // A missing file after a good one silences it and plays nothing.
    p.opened.clear();
    p.finished.clear();
    p.player->playSound(path("pcm16.wav"));
    p.player->playSound(path("missing.wav"));
    QVERIFY(p.finished.wait(WaitMs));
    QCOMPARE(p.opened.size(), 0);
    QCOMPARE(p.finished.size(), 1);
}

void TestSound::findsTimeWavInCurrentDirectory()
{
    QTemporaryDir here;
    QVERIFY(here.isValid());
    QVERIFY(QFile::copy(path("pcm32.wav"), here.filePath("time.wav")));

    Player p;
    {
        CurrentDirGuard guard;
        QVERIFY(QDir::setCurrent(here.path()));
        p.player->playSound("time.wav");
    }
    // Leaving the directory right after the call must not lose the file.
    QVERIFY(p.finished.wait(WaitMs));
    QCOMPARE(p.opened.size(), 1);
    QCOMPARE(p.opened.at(0).at(0).toInt(), 22050);
    QCOMPARE(p.opened.at(0).at(2).toLongLong(), qint64(ToneFrames));

    // Elsewhere there is no time.wav: nothing plays.
    p.opened.clear();
    p.finished.clear();
    {
        CurrentDirGuard guard;
        QVERIFY(QDir::setCurrent(m_dir.path()));
        p.player->playSound("time.wav");
    }
    QVERIFY(p.finished.wait(WaitMs));
    QCOMPARE(p.opened.size(), 0);
}

void TestSound::hungServerHoldsNothingUp()
{
    // A server that takes the connection and never answers: requests are posted and wait
    // there; neither the calls nor the player's end wait for it.
    QElapsedTimer clock;
    clock.start();
    {
        Player p({48000, 2}, sound::Output::Device::Looking);
        for (int i = 0; i < 3; ++i)
            p.player->playSound(path("pcm16.wav"));
        QVERIFY2(clock.elapsed() < PromptMs, QByteArray::number(clock.elapsed()));
        QCOMPARE(p.finished.size(), 0);
    }
    QVERIFY2(clock.elapsed() < PromptMs, QByteArray::number(clock.elapsed()));
}

void TestSound::noServerPlaysNothing()
{
    // The real output with no server to connect to: a good file is opened and ends at once,
    // a broken one just ends.
    WaveSoundPlayer player;
    QSignalSpy opened(&player, &WaveSoundPlayer::opened);
    QSignalSpy finished(&player, &WaveSoundPlayer::finished);
    player.playSound(path("pcm16.wav"));
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(player.counters().framesWritten, qint64(0));

    opened.clear();
    player.playSound(path("text.wav"));
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(opened.size(), 0);

    // Gone before its thread has settled anything.
    for (int i = 0; i < 20; ++i) {
        WaveSoundPlayer brief;
        brief.playSound(path("long.wav"));
    }
}

void TestSound::dyingMidSoundIsSafe()
{
    // Gone while the decode thread waits on a full queue, before it opens the file, and
    // between a notification's posting and its delivery.
    for (int spins : {0, 1, 5, 20}) {
        Player p;
        p.output->paused = true;
        p.player->playSound(path("long.wav"));
        for (int i = 0; i < spins; ++i)
            QCoreApplication::processEvents();
        p.player.reset();
    }
    Player p;
    p.output->paused = true;
    p.player->playSound(path("long.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(p.player->counters().queueSize, qint64(48000), WaitMs);
    p.player.reset();
    QCoreApplication::processEvents(); // stale notifications find no player
}

void TestSound::wakeBeforeWaitIsKept()
{
    // A wake-up that comes before the player's thread waits (a request, or the player's end,
    // posted just before it looks) must end that wait: lost, it would hang exit for ever.
    sound::PulseOutput out;
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        out.wake();
        out.wait(-1);
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < PromptMs)
        std::this_thread::yield();
    const bool kept = done;
    while (!done)
        out.wake(); // frees a waiter that missed it, so the test ends either way
    waiter.join();
    QVERIFY2(kept, "wait() did not return after an earlier wake()");
}

namespace {

int threadCount()
{
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Folders made one inside the other from the test's folder, `depth` deep, each named
// `component`, with the current folder at the deepest; taken down again at the end, the
// current folder back where it was. Only the system's calls relative to the current folder
// serve here: the path may be no text, and longer than PATH_MAX.
struct NestedFolders {
    NestedFolders(const QString &base, const QByteArray &name, int levels)
        : component(name), depth(levels), home(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)),
          top(QFile::encodeName(base))
    {
        ok = home >= 0 && ::chdir(top.constData()) == 0;
        for (int i = 0; ok && i < depth; ++i)
            ok = ::mkdir(component.constData(), 0700) == 0 && ::chdir(component.constData()) == 0;
    }
    ~NestedFolders()
    {
        if (::chdir(top.constData()) == 0) {
            int down = 0;
            while (down < depth && ::chdir(component.constData()) == 0)
                ++down;
            ::unlink("time.wav");
            for (; down > 0; --down)
                if (::chdir("..") != 0 || ::rmdir(component.constData()) != 0)
                    break;
        }
        if (home >= 0) {
            (void)!::fchdir(home);
            ::close(home);
        }
    }
    bool leave() { return ::fchdir(home) == 0; }

    QByteArray component;
    int depth;
    int home;
    QByteArray top;
    bool ok = false;
};

} // namespace

void TestSound::findsTimeWavInAnyFolder_data()
{
    QTest::addColumn<QByteArray>("component");
    QTest::addColumn<int>("depth");
    QTest::newRow("a name in Latin-1, not UTF-8") << QByteArray("caf\xe9") << 1;
    QTest::newRow("a path longer than PATH_MAX") << QByteArray(200, 'd') << 25;
}

void TestSound::findsTimeWavInAnyFolder()
{
    QFETCH(QByteArray, component);
    QFETCH(int, depth);
    const QByteArray wav = readAll(path("pcm32.wav"));
    Player p;
    {
        NestedFolders here(m_dir.path(), component, depth);
        QVERIFY(here.ok);
        if (depth > 1) {
            char buffer[PATH_MAX];
            QVERIFY(!::getcwd(buffer, sizeof buffer));
        }
        const int fd = ::open("time.wav", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        const bool written = ::write(fd, wav.constData(), size_t(wav.size())) == wav.size();
        ::close(fd);
        QVERIFY(written);

        p.player->playSound("time.wav");
        // Leaving the folder right after the call must not lose the file.
        QVERIFY(here.leave());
        QVERIFY(p.finished.wait(WaitMs));
    }
    QCOMPARE(p.opened.size(), 1);
    QCOMPARE(p.opened.at(0).at(0).toInt(), 22050);
    QCOMPARE(p.opened.at(0).at(2).toLongLong(), qint64(ToneFrames));
    QCOMPARE(p.player->counters().framesRead, qint64(ToneFrames));
}

void TestSound::readsFilesWrittenThroughAPipe_data()
{
    QTest::addColumn<quint32>("riffSize");
    QTest::addColumn<quint32>("dataSize");
    QTest::newRow("0x7ffff000, as sox writes") << 0x7ffff024u << 0x7ffff000u;
    QTest::newRow("0x7fffffff") << 0x7fffffffu << 0x7fffffffu;
    QTest::newRow("0xffffffff") << 0xffffffffu << 0xffffffffu;
    QTest::newRow("0, RIFF size 0") << 0u << 0u;
    QTest::newRow("0, RIFF size of the header alone") << 36u << 0u;
    QTest::newRow("0, RIFF size 8") << 8u << 0u;
}

void TestSound::readsFilesWrittenThroughAPipe()
{
    QFETCH(quint32, riffSize);
    QFETCH(quint32, dataSize);
    constexpr qint64 Frames = 3001;
    const QByteArray whole = pcm16Wave(22050, 2, Frames);
    const auto reference = WaveReader::openBytes(whole.constData(), size_t(whole.size()));
    QVERIFY(reference);
    const std::vector<float> expected = readWhole(*reference);

    QByteArray piped = whole;
    QCOMPARE(piped.mid(36, 4), QByteArray("data"));
    piped.replace(4, 4, le32(riffSize));
    piped.replace(40, 4, le32(dataSize));
    const QString file = path("piped.wav");
    QVERIFY(writeBytes(file, piped));

    // Whole, from the file and from memory, and through the player.
    const auto reader = WaveReader::openFile(QFile::encodeName(file).toStdString());
    QVERIFY(reader);
    QCOMPARE(reader->frames(), Frames);
    QCOMPARE(readWhole(*reader), expected);
    const auto fromBytes = WaveReader::openBytes(piped.constData(), size_t(piped.size()));
    QVERIFY(fromBytes);
    QCOMPARE(readWhole(*fromBytes), expected);

    Player p;
    p.player->playSound(file);
    QVERIFY(p.finished.wait(WaitMs));
    QCOMPARE(p.player->counters().framesRead, Frames);
}

void TestSound::converterRefusesRatesOfZeroOrLess_data()
{
    QTest::addColumn<AudioFormat>("in");
    QTest::addColumn<AudioFormat>("out");
    QTest::newRow("output at 0 Hz") << AudioFormat{48000, 2} << AudioFormat{0, 2};
    QTest::newRow("output at -1 Hz") << AudioFormat{48000, 2} << AudioFormat{-1, 2};
    QTest::newRow("output at INT_MIN Hz") << AudioFormat{8, 1} << AudioFormat{INT_MIN, 1};
    QTest::newRow("input at 0 Hz") << AudioFormat{0, 1} << AudioFormat{48000, 2};
    QTest::newRow("input at -44100 Hz") << AudioFormat{-44100, 1} << AudioFormat{48000, 2};
}

void TestSound::converterRefusesRatesOfZeroOrLess()
{
    QFETCH(AudioFormat, in);
    QFETCH(AudioFormat, out);
    // On a thread of its own, so that a converter that never returns fails the test.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool processed = true, finished = true;
    std::int64_t chunk = 0, emitted = 0;
    std::thread([&, in, out] {
        Converter converter(in, out);
        const std::vector<float> frames(size_t(in.channels) * 64, 0.5f);
        const Converter::Emit count = [&](const float *, std::int64_t n) {
            emitted += n;
            return true;
        };
        const bool p = converter.process(frames.data(), 64, count);
        const bool f = converter.finish(count);
        std::lock_guard lock(mutex);
        chunk = converter.inputChunkFrames();
        processed = p;
        finished = f;
        done = true;
        changed.notify_all();
    }).detach();
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
        qFatal("the converter never returned for a rate of %d Hz to %d Hz", in.sampleRate,
               out.sampleRate);
    QVERIFY(!processed);
    QVERIFY(!finished);
    QCOMPARE(emitted, std::int64_t(0));
    QVERIFY(chunk >= 1);
}

void TestSound::streamStartsWithEnoughQueued_data()
{
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<qint64>("frames");
    // Each chunk read at a high rate converts to a few frames of the output's.
    QTest::newRow("48 kHz, 1 s") << 48000u << qint64(48000);
    QTest::newRow("384 kHz, 1 s") << 384000u << qint64(384000);
    QTest::newRow("2 MHz, 1 s") << 2000000u << qint64(2000000);
    QTest::newRow("10 MHz, 0.5 s") << 10000000u << qint64(5000000);
    QTest::newRow("2 MHz, 0.05 s: shorter than the target latency") << 2000000u << qint64(100000);
    QTest::newRow("2 MHz, 0.5 s: shorter than the queue") << 2000000u << qint64(1000000);
}

void TestSound::streamStartsWithEnoughQueued()
{
    QFETCH(quint32, rate);
    QFETCH(qint64, frames);
    const QString file = path("fast.wav");
    QVERIFY(writeBytes(file, pcm16Wave(rate, 1, frames)));
    Player p;
    std::atomic<qint64> queuedAtOpen{-1};
    p.output->onOpen = [&] { queuedAtOpen = p.player->counters().queueSize; };
    p.player->playSound(file);
    QVERIFY(p.finished.wait(WaitMs));

    // A full queue (a second of the output's, well past the stream's 200 ms target latency),
    // or the whole sound where that is shorter.
    const qint64 total = p.player->counters().framesWritten;
    QVERIFY2(std::abs(double(total) - double(frames) * 48000 / rate) <= 2.0,
             QByteArray::number(total));
    const qint64 needed = std::min<qint64>(48000, total);
    QVERIFY2(queuedAtOpen >= needed, QByteArray::number(queuedAtOpen.load())
                 + " frames queued at the start, " + QByteArray::number(needed) + " needed");
    QCOMPARE(p.output->streams.load(), 1);
}

void TestSound::stuckDecoderIsBounded()
{
    // A reader that never returns (until the test ends), as libsndfile stuck in a hostile file.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<int> calls{0};
    };
    const auto gate = std::make_shared<Gate>();
    const OpenFile stuck = [gate](int, const std::string &) -> std::unique_ptr<WaveReader> {
        ++gate->calls;
        std::unique_lock lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->open; });
        return nullptr;
    };
    const int before = threadCount();
    {
        Player p({48000, 2}, sound::Output::Device::Ready, stuck);
        p.player->playSound(path("pcm16.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(gate->calls.load(), 1, WaitMs);

        // A hundred countdowns end meanwhile, each after the one before was given up: every
        // call returns, though the reader never does, and each sound is dropped at its limit.
        for (int i = 0; i < 100; ++i) {
            p.player->playSound(path("pcm16.wav"));
            p.advance(WaveSoundPlayer::StartLimitMs);
            QVERIFY(p.finished.wait(WaitMs));
        }
        QCOMPARE(gate->calls.load(), 1);
        QCOMPARE(p.opened.size(), 0);
        QCOMPARE(p.output->streams.load(), 0);
        // The player's thread and its one decode thread.
        QVERIFY2(threadCount() <= before + 2, QByteArray::number(threadCount() - before));

        // Its end does not wait for the stuck thread.
        p.player.reset();
    }
    // Let go, the thread left behind ends on its own (threads of earlier tests may end too).
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= before, WaitMs);
}

void TestSound::lateSoundIsDropped_data()
{
    QTest::addColumn<bool>("stuckAtLookUp"); // else the server takes no stream
    QTest::addColumn<qint64>("serverBackAfterMs");
    QTest::addColumn<bool>("plays");
    QTest::newRow("look-up answered within the limit") << true << qint64(1999) << true;
    QTest::newRow("look-up answered at the limit") << true << qint64(2000) << false;
    QTest::newRow("look-up answered 30 s late") << true << qint64(30000) << false;
    QTest::newRow("stream taken within the limit") << false << qint64(1999) << true;
    QTest::newRow("stream taken at the limit") << false << qint64(2000) << false;
}

void TestSound::lateSoundIsDropped()
{
    QFETCH(bool, stuckAtLookUp);
    QFETCH(qint64, serverBackAfterMs);
    QFETCH(bool, plays);
    using Device = sound::Output::Device;
    Player p({48000, 2}, stuckAtLookUp ? Device::Looking : Device::Ready);
    p.output->held = !stuckAtLookUp;
    p.player->playSound(path("pcm16.wav"));
    if (!stuckAtLookUp)
        QTRY_COMPARE_WITH_TIMEOUT(p.output->streams.load(), 1, WaitMs);
    p.advance(serverBackAfterMs);
    if (!plays)
        QVERIFY(p.finished.wait(WaitMs)); // dropped, with the server still silent

    // The server answers again.
    p.output->lookUpEnds = Device::Ready;
    p.output->held = false;
    p.output->wake();
    if (plays) {
        QVERIFY(p.finished.wait(WaitMs));
        QCOMPARE(p.output->log(), (QStringList{"open", "drain", "close"}));
        QVERIFY(p.output->frames > 0);
        return;
    }
    // Nothing comes of the dropped sound: a later request finds it all done.
    p.player->playSound(path("missing.wav"));
    QVERIFY(p.finished.wait(WaitMs));
    QCOMPARE(p.output->frames.load(), qint64(0));
    QCOMPARE(p.output->log(), stuckAtLookUp ? QStringList{} : (QStringList{"open", "close"}));
}

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
