#include "app/program.h"
#include "app/pictures.h"
#include "forms/qtservices.h"
#include "sound/wavsound.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The program ends when its last window is unloaded, not when the last one is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setWindowIcon(velmora::pictures::heartIcon());
    forms::installMenuAltNavigation();

    forms::QtTimerEngine timers;
    forms::QtMessageBox msgbox;
    forms::QtBeep beep;
    // Made before the windows and gone after them; its thread connects to the sound server.
    sound::WaveSoundPlayer player;
    forms::ClockRandom random;
    forms::QtScreen screen;
    forms::Services services{&timers, &msgbox, &beep, &player, &random, &screen};

    velmora::Program program(services);
    return program.run();
}
