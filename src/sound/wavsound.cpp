#include "sound/wavsound.h"
#include "sound/wavdecode.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QDir>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace forms {

constexpr int TailMarginMs = 100;
// A device that wants many channels or a high rate could blow a long clip up to this size
// and more; such a clip stays silent.
constexpr qint64 MaxDeviceBytes = 128 * 1024 * 1024;

// What a decode thread shares with the player. The thread may outlive the player (a hostile
// file can keep libsndfile busy), so it never touches the player except under the mutex.
struct WaveSoundPlayer::Shared {
    std::mutex mutex;
    WaveSoundPlayer *owner = nullptr; // null once the player is gone
    std::atomic<quint64> generation{0}; // bumped by every request; older decodes give up
};

// A decoded file made ready for the device on the decode thread.
struct WaveSoundPlayer::Prepared {
    int sampleRate = 0;
    int channels = 0;
    qint64 frames = 0;
    QAudioFormat format;
    QByteArray pcm; // empty without a device
};

namespace {

// The file's own rate and channels where the device takes them, else what it prefers.
QAudioFormat formatFor(const QAudioDevice &device, const PcmClip &clip)
{
    QAudioFormat format;
    format.setSampleRate(clip.sampleRate);
    format.setChannelCount(clip.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return device.isFormatSupported(format) ? format : device.preferredFormat();
}

} // namespace

WaveSoundPlayer::WaveSoundPlayer(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    // The first lookup loads the multimedia backend, which can take tens of milliseconds:
    // better shortly after start-up, once the first window is on screen, than when a countdown
    // ends. Each sound still looks up its device afresh.
    QTimer::singleShot(500, this, [] { (void)QMediaDevices::defaultAudioOutput(); });
}

WaveSoundPlayer::~WaveSoundPlayer()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
        ++m_shared->generation;
    }
    stopPlayback();
}

void WaveSoundPlayer::playSound(const QString &fileName)
{
    stopPlayback();
    const quint64 generation = ++m_shared->generation;
    const QString path = QDir::current().absoluteFilePath(fileName);
    // Looked up for each sound: the device present at start-up may be long gone.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();

    auto prepareAndHandOver = [shared = m_shared, generation, path, device] {
        const auto stale = [&] { return shared->generation.load() != generation; };
        auto prepared = std::make_shared<std::optional<Prepared>>();
        if (const std::optional<PcmClip> clip = decodeWave(path, {}, stale)) {
            Prepared &p = prepared->emplace();
            p.sampleRate = clip->sampleRate;
            p.channels = clip->channels;
            p.frames = clip->frames();
            if (!device.isNull()) {
                p.format = formatFor(device, *clip);
                const qint64 micros = p.frames * 1000000 / p.sampleRate;
                if (p.format.bytesForDuration(micros) <= MaxDeviceBytes)
                    p.pcm = renderPcm(*clip, p.format);
            }
        }
        std::lock_guard lock(shared->mutex);
        WaveSoundPlayer *owner = shared->owner;
        if (!owner || stale())
            return;
        // Queued to the player's thread; dropped by Qt if the player dies before it runs.
        QMetaObject::invokeMethod(
            owner,
            [owner, generation, device, prepared] {
                owner->playPrepared(generation, device, *prepared);
            },
            Qt::QueuedConnection);
    };
    try {
        std::thread(std::move(prepareAndHandOver)).detach();
    } catch (const std::system_error &) {
        QMetaObject::invokeMethod(
            this, [this, generation] { playPrepared(generation, {}, std::nullopt); },
            Qt::QueuedConnection);
    }
}

void WaveSoundPlayer::playPrepared(quint64 generation, const QAudioDevice &device,
                                   const std::optional<Prepared> &prepared)
{
    if (generation != m_shared->generation)
        return;
    if (!prepared) {
        emit finished();
        return;
    }
    emit decoded(prepared->sampleRate, prepared->channels, prepared->frames);
    if (device.isNull() || prepared->pcm.isEmpty()) {
        emit finished();
        return;
    }

    m_sink = new QAudioSink(device, prepared->format, this);
    auto *buffer = new QBuffer(m_sink);
    buffer->setData(prepared->pcm);
    buffer->open(QIODevice::ReadOnly);
    // Queued, so that the sink is never deleted from inside its own signal.
    connect(m_sink, &QAudioSink::stateChanged, this,
            [this, sink = QPointer(m_sink), buffer] {
                if (sink && sink == m_sink)
                    sinkStateChanged(buffer);
            },
            Qt::QueuedConnection);
    m_sink->start(buffer);
    if (m_sink->error() != QAudio::NoError)
        finishPlayback();
}

void WaveSoundPlayer::sinkStateChanged(const QBuffer *buffer)
{
    const QAudio::State state = m_sink->state();
    if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
        finishPlayback();
    } else if (state == QAudio::IdleState && buffer->atEnd()) {
        // The whole clip has been handed over, but the device still holds up to a buffer of it.
        const qint64 queuedMs = m_sink->format().durationForBytes(m_sink->bufferSize()) / 1000;
        QTimer::singleShot(queuedMs + TailMarginMs, this, [this, sink = QPointer(m_sink)] {
            if (sink && sink == m_sink)
                finishPlayback();
        });
    }
}

void WaveSoundPlayer::stopPlayback()
{
    // Deleted at once rather than later: the sink's own destructor may run the event loop,
    // which must not find a pending deletion of the same sink.
    if (QAudioSink *sink = std::exchange(m_sink, nullptr)) {
        sink->stop();
        delete sink;
    }
}

void WaveSoundPlayer::finishPlayback()
{
    stopPlayback();
    emit finished();
}

} // namespace forms
