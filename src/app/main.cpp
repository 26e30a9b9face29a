#include "app/program.h"
#include "forms/qtservices.h"
#include "forms/wavsound.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The program ends when its last window is unloaded, not when the last one is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // No program-wide icon: the framed windows carry the heart, the borderless ones none.
    forms::installMenuAltNavigation();

    forms::QtTimerEngine timers;
    forms::QtMessageBox msgbox;
    forms::QtBeep beep;
    forms::WaveSoundPlayer sound;
    forms::ClockRandom random;
    forms::QtScreen screen;
    forms::Services services{&timers, &msgbox, &beep, &sound, &random, &screen};

    velmora::Program program(services);
    return program.run();
}
