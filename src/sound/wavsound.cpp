#include "sound/wavsound.h"

#include "sound/converter.h"
#include "sound/framequeue.h"
#include "sound/pulseoutput.h"
#include "sound/wavereader.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace sound {

// About a second of the output's sound lies between the decode thread and the output.
constexpr int QueueSeconds = 1;

// One playSound call. The decode thread may outlive the player (a hostile file can keep
// libsndfile busy), so it holds only this and the shared state.
struct WaveSoundPlayer::Request {
    quint64 generation = 0;
    // The current folder as it was at the request, or -1, and the name to open in it: the
    // folder's own name may be no text at all, or longer than any path the system takes.
    int folder = -1;
    std::string name;
    std::int64_t requestedMs = 0;
    std::atomic<qint64> framesRead{0};
    std::atomic<qint64> framesWritten{0};
    std::atomic<bool> cancelled{false};
    std::shared_ptr<FrameQueue> queue; // set under Shared::mutex once the output is known

    Request() = default;
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;
    ~Request()
    {
        if (folder >= 0)
            ::close(folder);
    }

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
    Environment env;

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

    // Wakes the player's thread, if the player is still there.
    void wakeOutput()
    {
        std::lock_guard lock(mutex);
        if (owner)
            owner->m_output->wake();
    }
};

// The player's one decode thread, reused for every sound. A hostile file can hold it inside
// libsndfile for ever: it is then left behind holding only what it shares, and it is the only
// such thread a player ever has.
class WaveSoundPlayer::DecodeWorker {
public:
    explicit DecodeWorker(std::function<void()> onIdle) : m_onIdle(std::move(onIdle)) {}

    // Starts the thread; false if there is none to be had.
    static bool launch(const std::shared_ptr<DecodeWorker> &worker)
    {
        try {
            std::thread([worker] { worker->run(); }).detach();
            return true;
        } catch (const std::system_error &) {
            return false;
        }
    }

    bool idle()
    {
        std::lock_guard lock(m_mutex);
        return !m_busy;
    }

    // Hands `job` to the thread; false while it is busy with an earlier one.
    bool start(std::function<void()> job)
    {
        std::lock_guard lock(m_mutex);
        if (m_busy || m_quit)
            return false;
        m_busy = true;
        m_job = std::move(job);
        m_wanted.notify_one();
        return true;
    }

    // The thread ends once its job, if any, is over.
    void quit()
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_wanted.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wanted.wait(lock, [this] { return m_quit || m_job; });
            if (!m_job)
                return;
            std::function<void()> job = std::exchange(m_job, nullptr);
            lock.unlock();
            job();
            job = nullptr; // lets go of the request before saying so
            lock.lock();
            m_busy = false;
            lock.unlock();
            m_onIdle();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wanted;
    std::function<void()> m_job;
    const std::function<void()> m_onIdle;
    bool m_busy = false;
    bool m_quit = false;
};

WaveSoundPlayer::Environment WaveSoundPlayer::Environment::system()
{
    return {&WaveReader::openAt, [] {
                return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
            }};
}

WaveSoundPlayer::WaveSoundPlayer(QObject *parent)
    : WaveSoundPlayer(std::make_unique<PulseOutput>(), parent)
{
}

WaveSoundPlayer::WaveSoundPlayer(std::unique_ptr<Output> output, QObject *parent)
    : WaveSoundPlayer(std::move(output), Environment::system(), parent)
{
}

WaveSoundPlayer::WaveSoundPlayer(std::unique_ptr<Output> output, Environment environment,
                                 QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_output(std::move(output))
{
    const Environment system = Environment::system();
    m_shared->env.open = environment.open ? std::move(environment.open) : system.open;
    m_shared->env.nowMs = environment.nowMs ? std::move(environment.nowMs) : system.nowMs;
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
    // The folder itself, kept open: never a path rebuilt from its name.
    request->folder = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    request->name = QFile::encodeName(fileName).toStdString();
    request->requestedMs = m_shared->env.nowMs();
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
    enum class Phase { Idle, LookingUp, WaitingForDecoder, Playing };
    Output &out = *m_output;
    const Environment &env = m_shared->env;
    const auto worker =
        std::make_shared<DecodeWorker>([shared = m_shared] { shared->wakeOutput(); });
    const bool canDecode = DecodeWorker::launch(worker);
    std::shared_ptr<Request> active;
    std::shared_ptr<FrameQueue> queue;
    std::optional<AudioFormat> format; // the output's; none when there is nothing to play on
    Phase phase = Phase::Idle;
    bool streaming = false;
    bool started = false;
    bool draining = false;
    std::vector<float> buffer;

    const auto stopActive = [&] {
        if (active)
            active->cancel(m_shared->mutex);
        if (streaming)
            out.close();
        queue.reset();
        streaming = started = draining = false;
        phase = Phase::Idle;
    };
    const auto finish = [&] {
        const quint64 generation = active->generation;
        stopActive();
        m_shared->post(generation, [](WaveSoundPlayer *player) { emit player->finished(); });
    };
    // Until its stream has started, a sound waits no longer than its start limit.
    const auto late = [&] { return env.nowMs() - active->requestedMs >= StartLimitMs; };
    const auto waitLimit = [&]() -> std::int64_t {
        if (phase == Phase::Idle || started)
            return -1;
        return std::max<std::int64_t>(0, active->requestedMs + StartLimitMs - env.nowMs());
    };

    // Connects at once, so the first sound finds the output known.
    out.lookUp();
    for (;; out.wait(waitLimit())) {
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
            if (device == Output::Device::Looking) {
                if (late())
                    finish();
                continue;
            }
            // With nothing to play on, the file is still opened, so a caller learns what it was.
            format = device == Output::Device::None ? std::nullopt
                                                    : std::optional<AudioFormat>(out.format());
            phase = Phase::WaitingForDecoder;
        }

        if (phase == Phase::WaitingForDecoder) {
            if (!canDecode) {
                finish();
                continue;
            }
            // Still in an earlier file: a cancelled one lets go at its next chunk, a stuck
            // one never, and then this sound is dropped at its start limit.
            if (!worker->idle()) {
                if (late())
                    finish();
                continue;
            }
            if (format) {
                queue = std::make_shared<FrameQueue>(
                    std::int64_t(format->sampleRate) * QueueSeconds, format->channels,
                    [&out] { out.wake(); });
                std::lock_guard lock(m_shared->mutex);
                active->queue = queue;
            }
            // Only this thread starts jobs, so an idle worker takes this one.
            worker->start([shared = m_shared, request = active, q = queue, f = format] {
                decode(shared, request, q, f);
            });
            if (!format) {
                phase = Phase::Idle;
                continue;
            }
            buffer.resize(size_t(Converter::MaxOutputFrames) * size_t(format->channels));
            phase = Phase::Playing;
        }

        if (phase != Phase::Playing)
            continue;
        if (!streaming) {
            // The stream opens with the first frames: a file with none plays nothing at all.
            if (queue->exhausted()) {
                finish();
                continue;
            }
            // It opens once the queue is full, or holds the whole sound: fed a few frames at a
            // time (a high rate converts slowly), it would run dry at once and the server would
            // drop what came late. More than the stream's target latency is queued, so that it
            // also outlasts a decode thread held up for a while on a busy machine.
            if (!queue->closed() && queue->size() < queue->capacity()) {
                if (late())
                    finish();
                continue;
            }
            out.open();
            streaming = true;
        }
        const Output::Stream state = out.stream();
        if (state == Output::Stream::Starting) {
            if (late())
                finish();
            continue;
        }
        if (state != Output::Stream::Playing) {
            finish();
            continue;
        }
        started = true;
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
    worker->quit();
}

// The decode thread's job: the file in chunks, converted, into the queue until it is full,
// then on as the output takes frames. Without a queue (no output) it only opens the file.
void WaveSoundPlayer::decode(const std::shared_ptr<Shared> &shared,
                             const std::shared_ptr<Request> &request,
                             const std::shared_ptr<FrameQueue> &queue,
                             std::optional<AudioFormat> output)
{
    const quint64 generation = request->generation;
    const std::unique_ptr<WaveReader> reader =
        request->cancelled ? nullptr : shared->env.open(request->folder, request->name);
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
