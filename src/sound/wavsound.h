#pragma once
// The real sound service. The windows only post requests; a thread of the player's own does
// the rest: it looks up the output and plays a stream fed through a bounded queue by the
// player's one decode thread, which reads the file in chunks and converts them to the output's
// format.

#include "forms/services.h"
#include "sound/output.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace sound {

class FrameQueue;
class WaveReader;

class WaveSoundPlayer : public QObject, public forms::SoundService {
    Q_OBJECT
public:
    // How the player opens files and tells the time; tests stand in their own.
    struct Environment {
        // The file `name` in the open folder `folder`; may never return on a hostile file.
        std::function<std::unique_ptr<WaveReader>(int folder, const std::string &name)> open;
        // Milliseconds on a clock that never goes back.
        std::function<std::int64_t()> nowMs;
        static Environment system();
    };

    // A sound that cannot start this long after its request is dropped: a chime long after
    // its moment is worse than none.
    static constexpr std::int64_t StartLimitMs = 2000;

    // Plays through the default PulseAudio output.
    explicit WaveSoundPlayer(QObject *parent = nullptr);
    explicit WaveSoundPlayer(std::unique_ptr<Output> output, QObject *parent = nullptr);
    WaveSoundPlayer(std::unique_ptr<Output> output, Environment environment,
                    QObject *parent = nullptr);
    // Stops what plays at once; a decode thread stuck in a hostile file is left behind.
    ~WaveSoundPlayer() override;

    // Stops what plays now and starts the named file; the name is taken relative to the
    // current directory at the time of the call. Only posts the request: returns at once.
    // While the decode thread is stuck in an earlier file, nothing plays.
    void playSound(const QString &fileName) override;

    // How the latest request has gone so far.
    struct Counters {
        qint64 framesRead = 0;    // from the file
        qint64 framesWritten = 0; // to the output, in its format
        qint64 queueCapacity = 0; // frames
        qint64 queueHighWater = 0;
        qint64 queueSize = 0;
    };
    Counters counters() const;

signals:
    // The latest request's file opened as a wave file; its frames go to the output, if any.
    void opened(int sampleRate, int channels, qint64 frames);
    // The latest request is over: played to its end, or there was nothing to play.
    void finished();

private:
    struct Request;
    struct Shared;
    class DecodeWorker;

    void run();
    static void decode(const std::shared_ptr<Shared> &shared,
                       const std::shared_ptr<Request> &request,
                       const std::shared_ptr<FrameQueue> &queue, std::optional<AudioFormat> output);

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<Output> m_output;
    std::thread m_thread;
};

} // namespace sound
