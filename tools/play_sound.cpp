// Plays one wave file through the game's sound service and exits when it has ended.
// Usage: play_sound FILE [timeout-ms]
// Exit status: 0 played out (or opened with no output to play on), 1 not a playable wave file
// (or a sound that could not start within 2 s, e.g. on a server that does not answer),
// 2 timed out, 64 bad usage.
// When the timeout fires it prints "timed out at T us, N ms after playSound was called" (T the
// wall clock in microseconds since 1970, as bash's EPOCHREALTIME counts): the moment that the
// tests measure its exit from, and how late the timer was.

#include "sound/wavsound.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <chrono>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        QTextStream(stderr) << "usage: play_sound FILE [timeout-ms]\n";
        return 64;
    }
    const int timeoutMs = args.size() == 3 ? args.at(2).toInt() : 10000;

    sound::WaveSoundPlayer player;
    bool opened = false;
    QObject::connect(&player, &sound::WaveSoundPlayer::opened, &app,
                     [&](int rate, int channels, qint64 frames) {
                         opened = true;
                         QTextStream(stdout) << "playing " << frames << " frames, " << channels
                                             << " channel(s) at " << rate << " Hz\n";
                     });
    QObject::connect(&player, &sound::WaveSoundPlayer::finished, &app, [&] {
        const sound::WaveSoundPlayer::Counters c = player.counters();
        if (opened)
            QTextStream(stdout) << "read " << c.framesRead << " frames, wrote " << c.framesWritten
                                << " to the output; queue held at most " << c.queueHighWater
                                << " of " << c.queueCapacity << "\n";
        app.exit(opened ? 0 : 1);
    });
    QElapsedTimer sinceCall;
    // Precise: a coarse timer may fire a twentieth of its interval early.
    QTimer::singleShot(timeoutMs, Qt::PreciseTimer, &app, [&] {
        const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        QTextStream(stdout) << "timed out at " << qint64(now.count()) << " us, "
                            << sinceCall.elapsed() << " ms after playSound was called\n";
        app.exit(2);
    });

    sinceCall.start();
    player.playSound(args.at(1));
    return app.exec();
}
