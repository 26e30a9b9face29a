// How long the sound service holds up its caller, on the real PulseAudio output: the time each
// playSound call takes while a sound plays (every call stops it and starts the next), and the
// time the player's teardown takes once a sound is under way, as the game's Exit meets it.
// Prints one "call_us N" line per call and one "teardown_us N" line per player.
// Usage: bench_sound FILE [calls [players]]   (200 calls, 20 players)

#include "sound/wavsound.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_sound FILE [calls [players]]\n");
        return 64;
    }
    const QString file = args.at(1);
    const int calls = args.size() > 2 ? args.at(2).toInt() : 200;
    const int players = args.size() > 3 ? args.at(3).toInt() : 20;

    QElapsedTimer clock;
    const auto spin = [](int ms) {
        QTimer::singleShot(ms, QCoreApplication::instance(), [] { QCoreApplication::exit(); });
        QCoreApplication::exec();
    };
    {
        sound::WaveSoundPlayer player;
        QSignalSpy opened(&player, &sound::WaveSoundPlayer::opened);
        player.playSound(file);
        if (!opened.wait(30000)) {
            std::fprintf(stderr, "bench_sound: %s did not open\n", qPrintable(file));
            return 1;
        }
        for (int i = 0; i < calls; ++i) {
            spin(10); // the request under way before the next one cuts in
            clock.start();
            player.playSound(file);
            std::printf("call_us %lld\n", static_cast<long long>(clock.nsecsElapsed() / 1000));
        }
    }
    for (int i = 0; i < players; ++i) {
        auto player = std::make_unique<sound::WaveSoundPlayer>();
        player->playSound(file);
        spin(100 + 20 * (i % 10)); // from the look-up to well into playback
        clock.start();
        player.reset();
        std::printf("teardown_us %lld\n", static_cast<long long>(clock.nsecsElapsed() / 1000));
    }
    return 0;
}
