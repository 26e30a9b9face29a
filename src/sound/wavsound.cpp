#include "sound/wavsound.h"

#include "sound/converter.h"
#include "sound/framequeue.h"
#include "sound/pulseoutput.h"
#include "sound/wavereader.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace sound {

// About a second of the output's sound lies between the decode thread and the output.
constexpr int QueueSeconds = 1;

// One playSound call. Its decode thread may outlive the player (a hostile file can keep
// libsndfile busy), so it holds only this and the shared state.
struct WaveSoundPlayer::Request {
    quint64 generation = 0;
    std::string path;
    std::atomic<qint64> framesRead{0};
    std::atomic<qint64> framesWritten{0};
    std::atomic<bool> cancelled{false};
    std::shared_ptr<FrameQueue> queue; // set under Shared::mutex once the output is known

    void cancel(std::mutex &mutex)
    {
        cancelled = true;
        std::shared_ptr<FrameQueue> q;
        {
            std::lock_guard lock(mutex);
            q = queue;
        }
        if (q)
            q->cancel();
    }
};

struct WaveSoundPlayer::Shared {
    std::mutex mutex;
    WaveSoundPlayer *owner = nullptr; // null once the player is going
    std::shared_ptr<Request> latest;
    quint64 generation = 0;

    // Runs `notify` on the player's thread of Qt if `generation` is still the latest request
    // when it gets there.
    void post(quint64 of, std::function<void(WaveSoundPlayer *)> notify)
    {
        std::lock_guard lock(mutex);
        if (!owner || of != generation)
            return;
        QMetaObject::invokeMethod(
            owner,
            [owner = owner, of, notify = std::move(notify)] {
                if (owner->m_shared->current() == of)
                    notify(owner);
            },
            Qt::QueuedConnection);
    }

    quint64 current()
    {
        std::lock_guard lock(mutex);
        return generation;
    }
};

WaveSoundPlayer::WaveSoundPlayer(QObject *parent)
    : WaveSoundPlayer(std::make_unique<PulseOutput>(), parent)
{
}

WaveSoundPlayer::WaveSoundPlayer(std::unique_ptr<Output> output, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_output(std::move(output))
{
    m_shared->owner = this;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // No thread, no sound: requests go unanswered, as with a server that never answers.
    }
}

WaveSoundPlayer::~WaveSoundPlayer()
{
    std::shared_ptr<Request> last;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
        ++m_shared->generation;
        last = std::exchange(m_shared->latest, nullptr);
    }
    if (last)
        last->cancel(m_shared->mutex);
    if (m_thread.joinable()) {
        m_output->wake();
        m_thread.join();
    }
}

void WaveSoundPlayer::playSound(const QString &fileName)
{
    auto request = std::make_shared<Request>();
    request->path = QFile::encodeName(QDir::current().absoluteFilePath(fileName)).toStdString();
    std::shared_ptr<Request> older;
    {
        std::lock_guard lock(m_shared->mutex);
        request->generation = ++m_shared->generation;
        older = std::exchange(m_shared->latest, request);
    }
    if (older)
        older->cancel(m_shared->mutex);
    m_output->wake();
}

WaveSoundPlayer::Counters WaveSoundPlayer::counters() const
{
    std::shared_ptr<Request> request;
    std::shared_ptr<FrameQueue> queue;
    {
        std::lock_guard lock(m_shared->mutex);
        request = m_shared->latest;
        queue = request ? request->queue : nullptr;
    }
    Counters c;
    if (request) {
        c.framesRead = request->framesRead;
        c.framesWritten = request->framesWritten;
    }
    if (queue) {
        c.queueCapacity = queue->capacity();
        c.queueHighWater = queue->highWater();
        c.queueSize = queue->size();
    }
    return c;
}

// The player's thread: everything that talks to the output happens here, and only wait()
// blocks, so a wake() from the destructor always ends it at once.
void WaveSoundPlayer::run()
{
    enum class Phase { Idle, LookingUp, Playing };
    Output &out = *m_output;
    std::shared_ptr<Request> active;
    std::shared_ptr<FrameQueue> queue;
    Phase phase = Phase::Idle;
    bool streaming = false;
    bool draining = false;
    std::vector<float> buffer;

    const auto stopActive = [&] {
        if (active)
            active->cancel(m_shared->mutex);
        if (streaming)
            out.close();
        queue.reset();
        streaming = draining = false;
        phase = Phase::Idle;
    };
    const auto finish = [&] {
        const quint64 generation = active->generation;
        stopActive();
        m_shared->post(generation, [](WaveSoundPlayer *player) { emit player->finished(); });
    };
    const auto startDecode = [&](std::shared_ptr<FrameQueue> q, std::optional<AudioFormat> format) {
        try {
            std::thread(decode, m_shared, active, std::move(q), format).detach();
            return true;
        } catch (const std::system_error &) {
            return false;
        }
    };

    // Connects at once, so the first sound finds the output known.
    out.lookUp();
    for (;; out.wait()) {
        std::shared_ptr<Request> latest;
        {
            std::lock_guard lock(m_shared->mutex);
            if (!m_shared->owner)
                break;
            latest = m_shared->latest;
        }
        if (latest != active) {
            stopActive();
            active = latest;
            if (!active)
                continue;
            // Looked up afresh for each sound: the output of a minute ago may be gone.
            out.lookUp();
            phase = Phase::LookingUp;
        }

        if (phase == Phase::LookingUp) {
            const Output::Device device = out.device();
            if (device == Output::Device::Looking)
                continue;
            if (device == Output::Device::None) {
                // Nothing to play on; the file is still opened, so a caller learns what it was.
                phase = Phase::Idle;
                if (!startDecode(nullptr, std::nullopt))
                    finish();
                continue;
            }
            const AudioFormat format = out.format();
            queue = std::make_shared<FrameQueue>(std::int64_t(format.sampleRate) * QueueSeconds,
                                                 format.channels, [&out] { out.wake(); });
            {
                std::lock_guard lock(m_shared->mutex);
                active->queue = queue;
            }
            buffer.resize(size_t(Converter::MaxOutputFrames) * size_t(format.channels));
            phase = Phase::Playing;
            if (!startDecode(queue, format)) {
                finish();
                continue;
            }
        }

        if (phase != Phase::Playing)
            continue;
        if (!streaming) {
            // The stream opens with the first frames: a file with none plays nothing at all.
            if (queue->exhausted()) {
                finish();
                continue;
            }
            if (queue->size() == 0)
                continue;
            out.open();
            streaming = true;
        }
        const Output::Stream state = out.stream();
        if (state != Output::Stream::Playing) {
            finish();
            continue;
        }
        // Whatever the output takes now; when the queue is dry the stream runs dry and is
        // silent until more comes.
        for (std::int64_t room = out.writable(); room > 0;) {
            const std::int64_t got =
                queue->pop(buffer.data(), std::min(room, Converter::MaxOutputFrames));
            if (got == 0)
                break;
            out.write(buffer.data(), got);
            active->framesWritten += got;
            room -= got;
        }
        if (!draining && queue->exhausted()) {
            out.drain();
            draining = true;
            // The drain may be issued at once; look again without waiting for an event.
            out.wake();
        }
    }
    stopActive();
    out.shutdown();
}

// The decode thread: the file in chunks, converted, into the queue until it is full, then on
// as the output takes frames. Without a queue (no output) it only opens the file.
void WaveSoundPlayer::decode(std::shared_ptr<Shared> shared, std::shared_ptr<Request> request,
                             std::shared_ptr<FrameQueue> queue, std::optional<AudioFormat> output)
{
    const quint64 generation = request->generation;
    const std::unique_ptr<WaveReader> reader = WaveReader::openFile(request->path);
    if (reader && !request->cancelled) {
        const int rate = reader->sampleRate();
        const int channels = reader->channels();
        const qint64 frames = reader->frames();
        shared->post(generation, [=](WaveSoundPlayer *player) {
            emit player->opened(rate, channels, frames);
        });
    }
    if (!queue) {
        shared->post(generation, [](WaveSoundPlayer *player) { emit player->finished(); });
        return;
    }
    if (reader) {
        Converter converter({reader->sampleRate(), reader->channels()}, *output);
        const std::int64_t chunk = converter.inputChunkFrames();
        std::vector<float> samples(size_t(chunk) * size_t(reader->channels()));
        const Converter::Emit push = [&](const float *frames, std::int64_t count) {
            return queue->push(frames, count);
        };
        bool going = true;
        while (going && !request->cancelled) {
            const std::int64_t got = reader->read(samples.data(), chunk);
            if (got == 0)
                break;
            request->framesRead += got;
            going = converter.process(samples.data(), got, push);
        }
        if (going && !request->cancelled)
            converter.finish(push);
    }
    queue->close();
}

} // namespace sound
