// The real sound layer: every wave encoding decodes to the signal that was written, broken or
// foreign files decode to nothing, and playSound never holds up the caller, finds "time.wav"
// relative to the current directory, lets a newer request win and survives its player's death.

#include "sound/wavdecode.h"
#include "sound/wavsound.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>
#include <QtEndian>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <memory>

using forms::PcmClip;

Q_DECLARE_METATYPE(forms::PcmClip)
Q_DECLARE_METATYPE(std::vector<int>)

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

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray le32(quint32 v)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(v, bytes.data());
    return bytes;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// How far the decoded clip strays from the tone that was written: the root mean square of
// the difference over that of the tone.
double noiseRatio(const PcmClip &clip, qint64 frames)
{
    const std::vector<qint16> expected = tone(clip.sampleRate, clip.channels, frames);
    double noise = 0, signal = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const double d = double(clip.samples[i]) - expected[i];
        noise += d * d;
        signal += double(expected[i]) * expected[i];
    }
    return std::sqrt(noise / signal);
}

PcmClip makeClip(int rate, int channels, std::vector<qint16> samples)
{
    PcmClip clip;
    clip.sampleRate = rate;
    clip.channels = channels;
    clip.samples = std::move(samples);
    return clip;
}

QAudioFormat audioFormat(int rate, int channels, QAudioFormat::SampleFormat sampleFormat)
{
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(sampleFormat);
    return f;
}

template <typename T>
std::vector<T> samplesOf(const QByteArray &bytes)
{
    std::vector<T> out(size_t(bytes.size()) / sizeof(T));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(T));
    return out;
}

// Restores the working directory however the test leaves.
struct CurrentDirGuard {
    QString saved = QDir::currentPath();
    ~CurrentDirGuard() { QDir::setCurrent(saved); }
};

} // namespace

class TestSound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void decodesEveryEncoding_data();
    void decodesEveryEncoding();
    void rejectsUnplayableFiles_data();
    void rejectsUnplayableFiles();
    void clampsFloatSamples();
    void boundsWhatItDecodes();
    void cancelledDecodeYieldsNothing();

    void renderConvertsToDeviceFormat_data();
    void renderConvertsToDeviceFormat();

    void playSoundReturnsAtOnce_data();
    void playSoundReturnsAtOnce();
    void findsTimeWavInCurrentDirectory();
    void newerRequestWins();
    void destroyingPlayerDuringDecodeIsSafe();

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
    {"wavex.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 32000, 6, 0},
    {"titled.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0, "Time is up"},
};

void TestSound::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The player loads the multimedia backend shortly after it is made; do it now, so the
    // first timed request does not pay for it.
    (void)QMediaDevices::defaultAudioOutput();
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
    QVERIFY(writeSound(path("aiff.wav"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1, ToneFrames));
    QVERIFY(writeSound(path("no-frames.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0));
    QVERIFY(QDir(m_dir.path()).mkdir("folder.wav"));
    QVERIFY(writeSound(path("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 48000 * 20));
}

void TestSound::decodesEveryEncoding_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("tolerance");
    for (const Encoding &e : Encodings)
        QTest::newRow(e.name) << QString(e.name) << e.rate << e.channels << e.tolerance;
}

void TestSound::decodesEveryEncoding()
{
    QFETCH(QString, file);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, tolerance);

    const std::optional<PcmClip> clip = forms::decodeWave(path(file));
    QVERIFY(clip);
    QCOMPARE(clip->sampleRate, rate);
    QCOMPARE(clip->channels, channels);
    // Block codecs round the length up to whole blocks.
    QVERIFY2(clip->frames() >= ToneFrames && clip->frames() < ToneFrames + 2048,
             QByteArray::number(clip->frames()));
    const double noise = noiseRatio(*clip, ToneFrames);
    QVERIFY2(noise <= tolerance, QByteArray::number(noise));

    // The same bytes from memory decode the same.
    const std::optional<PcmClip> fromBytes = forms::decodeWaveBytes(readAll(path(file)));
    QVERIFY(fromBytes);
    QCOMPARE(fromBytes->samples, clip->samples);
}

void TestSound::rejectsUnplayableFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << "missing.wav";
    QTest::newRow("empty") << "empty.wav";
    QTest::newRow("header cut short") << "header-cut.wav";
    QTest::newRow("data cut short") << "data-cut.wav";
    QTest::newRow("text") << "text.wav";
    QTest::newRow("list entry runs past the end") << "list-overrun.wav";
    QTest::newRow("aiff, not a wave file") << "aiff.wav";
    QTest::newRow("no frames") << "no-frames.wav";
    QTest::newRow("a folder") << "folder.wav";
}

void TestSound::rejectsUnplayableFiles()
{
    QFETCH(QString, file);
    QVERIFY(!forms::decodeWave(path(file)));
    QVERIFY(!forms::decodeWaveBytes(readAll(path(file))));
}

void TestSound::clampsFloatSamples()
{
    // Float files may hold anything; out of range clips to the nearer end, never wraps.
    const std::vector<float> written = {0.5f,  1.5f,     -1.5f,     1e20f,   -1e20f,
                                        3e38f, INFINITY, -INFINITY, NAN,     -0.25f};
    const std::vector<qint16> expected = {16384, 32767, -32768, 32767, -32768,
                                          32767, 0,     0,      0,     -8192};
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *file = sf_open(QFile::encodeName(path("extremes.wav")).constData(), SFM_WRITE, &info);
    QVERIFY(file);
    const sf_count_t wrote = sf_writef_float(file, written.data(), sf_count_t(written.size()));
    sf_close(file);
    QCOMPARE(wrote, sf_count_t(written.size()));

    const std::optional<PcmClip> clip = forms::decodeWave(path("extremes.wav"));
    QVERIFY(clip);
    QCOMPARE(clip->samples, expected);
}

void TestSound::boundsWhatItDecodes()
{
    forms::DecodeLimits limits;
    limits.maxSeconds = 2;
    std::optional<PcmClip> clip = forms::decodeWave(path("long.wav"), limits);
    QVERIFY(clip);
    QCOMPARE(clip->frames(), 2 * 48000);
    QCOMPARE(noiseRatio(*clip, clip->frames()), 0.0);

    limits = {};
    limits.maxSamples = 1000;
    clip = forms::decodeWave(path("long.wav"), limits);
    QVERIFY(clip);
    QCOMPARE(clip->frames(), 500);

    limits = {};
    limits.maxChannels = 2;
    QVERIFY(!forms::decodeWave(path("wavex.wav"), limits));
    limits = {};
    limits.maxSampleRate = 40000;
    QVERIFY(!forms::decodeWave(path("pcm24.wav"), limits));
}

void TestSound::cancelledDecodeYieldsNothing()
{
    int asked = 0;
    const auto cancelAfterTwoChunks = [&] { return ++asked > 2; };
    QVERIFY(!forms::decodeWave(path("long.wav"), {}, cancelAfterTwoChunks));
    QCOMPARE(asked, 3);
}

void TestSound::renderConvertsToDeviceFormat_data()
{
    QTest::addColumn<PcmClip>("clip");
    QTest::addColumn<QAudioFormat>("format");
    QTest::addColumn<std::vector<int>>("expected"); // in 16-bit units

    const PcmClip stereo = makeClip(8000, 2, {100, -100, 3000, -3000, -32768, 32767});
    QTest::newRow("same format") << stereo << audioFormat(8000, 2, QAudioFormat::Int16)
                                 << std::vector<int>{100, -100, 3000, -3000, -32768, 32767};
    QTest::newRow("stereo to mono mixes") << makeClip(8000, 2, {100, 300, -1000, -3000})
                                          << audioFormat(8000, 1, QAudioFormat::Int16)
                                          << std::vector<int>{200, -2000};
    QTest::newRow("stereo to 4 channels leaves the rest silent")
        << makeClip(8000, 2, {100, 200}) << audioFormat(8000, 4, QAudioFormat::Int16)
        << std::vector<int>{100, 200, 0, 0};
    QTest::newRow("mono to stereo doubles") << makeClip(8000, 1, {7, -7})
                                            << audioFormat(8000, 2, QAudioFormat::Int16)
                                            << std::vector<int>{7, 7, -7, -7};
    QTest::newRow("double rate interpolates") << makeClip(8000, 1, {0, 1000, 3000})
                                              << audioFormat(16000, 1, QAudioFormat::Int16)
                                              << std::vector<int>{0, 500, 1000, 2000, 3000, 3000};
    QTest::newRow("half rate drops") << makeClip(16000, 1, {0, 1000, 2000, 3000})
                                     << audioFormat(8000, 1, QAudioFormat::Int16)
                                     << std::vector<int>{0, 2000};
}

void TestSound::renderConvertsToDeviceFormat()
{
    QFETCH(PcmClip, clip);
    QFETCH(QAudioFormat, format);
    QFETCH(std::vector<int>, expected);

    const std::vector<qint16> ints = samplesOf<qint16>(forms::renderPcm(clip, format));
    QCOMPARE(ints, std::vector<qint16>(expected.begin(), expected.end()));

    // Other sample formats carry the same signal.
    format.setSampleFormat(QAudioFormat::Float);
    const std::vector<float> floats = samplesOf<float>(forms::renderPcm(clip, format));
    QCOMPARE(floats.size(), expected.size());
    for (size_t i = 0; i < floats.size(); ++i)
        QCOMPARE(floats[i] * 32768.0f, float(expected[i]));

    format.setSampleFormat(QAudioFormat::Int32);
    const std::vector<qint32> wide = samplesOf<qint32>(forms::renderPcm(clip, format));
    QCOMPARE(wide.size(), expected.size());
    for (size_t i = 0; i < wide.size(); ++i)
        QCOMPARE(wide[i], expected[i] * 65536);

    format.setSampleFormat(QAudioFormat::UInt8);
    const std::vector<quint8> bytes = samplesOf<quint8>(forms::renderPcm(clip, format));
    QCOMPARE(bytes.size(), expected.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        QCOMPARE(int(bytes[i]), (expected[i] >> 8) + 128);
}

void TestSound::playSoundReturnsAtOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("playable");
    for (const Encoding &e : Encodings)
        QTest::newRow(e.name) << QString(e.name) << true;
    QTest::newRow("long") << "long.wav" << true;
    const char *broken[] = {"missing.wav", "empty.wav", "header-cut.wav", "data-cut.wav",
                            "text.wav",    "aiff.wav",  "no-frames.wav",  "folder.wav"};
    for (const char *name : broken)
        QTest::newRow(name) << QString(name) << false;
}

void TestSound::playSoundReturnsAtOnce()
{
    QFETCH(QString, file);
    QFETCH(bool, playable);

    forms::WaveSoundPlayer player;
    QSignalSpy decoded(&player, &forms::WaveSoundPlayer::decoded);
    QSignalSpy finished(&player, &forms::WaveSoundPlayer::finished);

    QElapsedTimer clock;
    clock.start();
    player.playSound(path(file));
    QVERIFY2(clock.elapsed() < 50, QByteArray::number(clock.elapsed()));

    // Decoding ends in a hand-over to the output device, or in nothing at all.
    if (playable) {
        QVERIFY(decoded.wait(30000));
    } else {
        QVERIFY(finished.wait(30000));
        QCOMPARE(decoded.size(), 0);
    }
}

void TestSound::findsTimeWavInCurrentDirectory()
{
    QTemporaryDir here;
    QVERIFY(here.isValid());
    QVERIFY(QFile::copy(path("pcm32.wav"), here.filePath("time.wav")));

    forms::WaveSoundPlayer player;
    QSignalSpy decoded(&player, &forms::WaveSoundPlayer::decoded);
    QSignalSpy finished(&player, &forms::WaveSoundPlayer::finished);
    {
        CurrentDirGuard guard;
        QVERIFY(QDir::setCurrent(here.path()));
        player.playSound("time.wav");
    }
    // Leaving the directory right after the call must not lose the file.
    QVERIFY(decoded.wait(30000));
    QCOMPARE(decoded.at(0).at(0).toInt(), 22050);
    QCOMPARE(decoded.at(0).at(2).toLongLong(), qint64(ToneFrames));

    // Elsewhere there is no time.wav: nothing plays.
    decoded.clear();
    finished.clear();
    {
        CurrentDirGuard guard;
        QVERIFY(QDir::setCurrent(m_dir.path()));
        player.playSound("time.wav");
    }
    QVERIFY(finished.wait(30000));
    QCOMPARE(decoded.size(), 0);
}

void TestSound::newerRequestWins()
{
    forms::WaveSoundPlayer player;
    QSignalSpy decoded(&player, &forms::WaveSoundPlayer::decoded);
    QSignalSpy finished(&player, &forms::WaveSoundPlayer::finished);

    player.playSound(path("long.wav"));
    player.playSound(path("alaw.wav"));
    QVERIFY(decoded.wait(30000));
    QTest::qWait(200); // room for a stale hand-over to show up
    QCOMPARE(decoded.size(), 1);
    QCOMPARE(decoded.at(0).at(0).toInt(), 8000);

    // A missing file after a good one silences it and plays nothing.
    decoded.clear();
    finished.clear();
    player.playSound(path("pcm16.wav"));
    player.playSound(path("missing.wav"));
    QVERIFY(finished.wait(30000));
    QTest::qWait(200);
    QCOMPARE(decoded.size(), 0);
    QCOMPARE(finished.size(), 1);
}

void TestSound::destroyingPlayerDuringDecodeIsSafe()
{
    // Gone before the decode ends, before its hand-over is delivered, and mid-play.
    for (int spinMs : {0, 1, 5, 20, 100}) {
        auto player = std::make_unique<forms::WaveSoundPlayer>();
        player->playSound(path("long.wav"));
        if (spinMs)
            QTest::qWait(spinMs);
        player.reset();
    }
    auto player = std::make_unique<forms::WaveSoundPlayer>();
    QSignalSpy decoded(player.get(), &forms::WaveSoundPlayer::decoded);
    player->playSound(path("long.wav"));
    QVERIFY(decoded.wait(30000));
    player.reset();
    QTest::qWait(300); // let every decode thread reach its hand-over and find no player
}

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
