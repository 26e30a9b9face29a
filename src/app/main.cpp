#include "app/program.h"
#include "forms/qtservices.h"
#include "sound/wavsound.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler s_qtMessages = nullptr;
bool s_displayRefused = false;

// Without a reachable display Qt warns, then gives up with a fatal message that suggests
// reinstalling. Say instead, in one line, what is missing, and end with status 1.
void startUpMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray category(context.category ? context.category : "");
    if (category == "qt.qpa.xcb" && message.startsWith(QLatin1String("could not connect to display"))) {
        s_displayRefused = true;
        return;
    }
    if (s_displayRefused && (category == "qt.qpa.plugin" || type == QtFatalMsg)) {
        if (type == QtFatalMsg) {
            const QByteArray display = qgetenv("DISPLAY");
            const QByteArray where = display.isEmpty() ? QByteArray("DISPLAY is not set") : "DISPLAY=" + display + " did not answer";
            std::fprintf(stderr,
                         "velmora: no display could be opened (%s); start it in a desktop session, "
                         "or set DISPLAY to a running X server, e.g. DISPLAY=:0\n",
                         where.constData());
            std::fflush(stderr);
            std::_Exit(1);
        }
        return;
    }
    s_qtMessages(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    s_qtMessages = qInstallMessageHandler(startUpMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(s_qtMessages);
    // The program ends when its last window is unloaded, not when the last one is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // No program-wide icon: the framed windows carry the heart, the borderless ones none.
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
