#pragma once
// The real sound service. The windows only post requests; a thread of the player's own does
// the rest: it looks up the output and plays a stream fed through a bounded queue by a decode
// thread per sound, which reads the file in chunks and converts them to the output's format.

#include "forms/services.h"
#include "sound/output.h"

#include <QObject>
#include <memory>
#include <optional>
#include <thread>

namespace sound {

class FrameQueue;

class WaveSoundPlayer : public QObject, public forms::SoundService {
    Q_OBJECT
public:
    // Plays through the default PulseAudio output.
    explicit WaveSoundPlayer(QObject *parent = nullptr);
    explicit WaveSoundPlayer(std::unique_ptr<Output> output, QObject *parent = nullptr);
    // Stops what plays at once; a decode thread stuck in a hostile file is left behind.
    ~WaveSoundPlayer() override;

    // Stops what plays now and starts the named file; the name is taken relative to the
    // current directory at the time of the call. Only posts the request: returns at once.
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

    void run();
    static void decode(std::shared_ptr<Shared> shared, std::shared_ptr<Request> request,
                       std::shared_ptr<FrameQueue> queue, std::optional<AudioFormat> output);

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<Output> m_output;
    std::thread m_thread;
};

} // namespace sound
