#pragma once
// The real sound service: decodes the wave file on a worker thread and plays it on the
// default output device from the thread that owns the player.

#include "forms/services.h"

#include <QObject>
#include <memory>
#include <optional>

class QAudioDevice;
class QAudioSink;
class QBuffer;

namespace forms {

class WaveSoundPlayer : public QObject, public SoundService {
    Q_OBJECT
public:
    explicit WaveSoundPlayer(QObject *parent = nullptr);
    ~WaveSoundPlayer() override;

    // Stops what plays now and starts the named file; the name is taken relative to the
    // current directory at the time of the call.
    void playSound(const QString &fileName) override;

signals:
    // A decoded clip has reached the player and goes to the output device, if there is one.
    void decoded(int sampleRate, int channels, qint64 frames);
    // The latest request is over: played to its end, or there was nothing to play.
    void finished();

private:
    struct Shared;
    struct Prepared;

    void playPrepared(quint64 generation, const QAudioDevice &device,
                      const std::optional<Prepared> &prepared);
    void sinkStateChanged(const QBuffer *buffer);
    void stopPlayback();
    void finishPlayback();

    std::shared_ptr<Shared> m_shared;
    QAudioSink *m_sink = nullptr; // owns the buffer it plays from
};

} // namespace forms
