// The yardstick: a bare Qt Widgets window (one QWidget with a QLabel, the intro's size), shown,
// nothing else. With --ticks INTERVAL_MS COUNT it also runs one precise QTimer for COUNT
// intervals and prints how long that took, for the timer accuracy comparison.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(501, 400);
    QLabel label(QStringLiteral("A bare Qt Widgets window"), &window);
    label.move(20, 20);
    window.show();

    QTimer timer;
    QElapsedTimer clock;
    int ticks = 0;
    if (argc == 4 && QByteArray(argv[1]) == "--ticks") {
        const int interval = atoi(argv[2]);
        const int count = atoi(argv[3]);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (++ticks < count)
                return;
            printf("ticks_ms %.3f\n", double(clock.nsecsElapsed()) / 1e6);
            fflush(stdout);
            QCoreApplication::quit();
        });
        // Started once the window is up, as the game's countdown is.
        QTimer::singleShot(500, &app, [&, interval] {
            clock.start();
            timer.start(interval);
        });
    }
    return app.exec();
}
