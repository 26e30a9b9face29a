// Plays one wave file through the game's sound service and exits when it has ended.
// Usage: play_sound FILE [timeout-ms]
// Exit status: 0 played out (or nothing to play and no device), 1 nothing decoded,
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

    forms::WaveSoundPlayer player;
    bool decoded = false;
    QObject::connect(&player, &forms::WaveSoundPlayer::decoded, &app,
                     [&](int rate, int channels, qint64 frames) {
                         decoded = true;
                         QTextStream(stdout) << "decoded " << frames << " frames, " << channels
                                             << " channel(s) at " << rate << " Hz\n";
                     });
    QObject::connect(&player, &forms::WaveSoundPlayer::finished, &app,
                     [&] { app.exit(decoded ? 0 : 1); });
    QTimer::singleShot(timeoutMs, &app, [&] { app.exit(2); });

    player.playSound(args.at(1));
    return app.exec();
}
