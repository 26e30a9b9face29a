// Plays one wave file through the game's sound service and exits when it has ended.
// Usage: play_sound FILE [timeout-ms]
// Exit status: 0 played out (or opened with no output to play on), 1 not a playable wave file
// (or a sound that could not start within 2 s, e.g. on a server that does not answer),
// 2 timed out, 64 bad usage.

#include "sound/wavsound.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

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
    QTimer::singleShot(timeoutMs, &app, [&] { app.exit(2); });

    player.playSound(args.at(1));
    return app.exec();
}
