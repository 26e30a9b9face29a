// Times the real windows on the real Qt services (timers, message box, screen). Only the random
// source is scripted, so the first card dealt is the 0:30 card, and the beep and the sound are
// recorded with the wall-clock time. It shuffles, turns the first card and starts its timer by
// itself, then opens the About window and watches the heart fly.
//
//   bench_timing [CROSSINGS]
//   stdout: countdown_started, beep_ms, sound_ms, about_opened, first_wrap_ms, crossing_ms
//   (one line per crossing), paint_px_mean, paint_px_max, window_px, done

#include "assets/pictures.h"
#include "app/program.h"
#include "forms/qtservices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <random>

namespace {

QElapsedTimer g_clock; // monotonic

double nowMs()
{
    return double(g_clock.nsecsElapsed()) / 1e6;
}

void say(const char *key, double value)
{
    printf("%s %.3f\n", key, value);
    fflush(stdout);
}

void say(const char *key)
{
    printf("%s\n", key);
    fflush(stdout);
}

// The real Qt timers, with a look after every tick.
class ObservedTimers : public forms::TimerEngine {
public:
    std::unique_ptr<forms::TimerDriver> create(std::function<void()> onFire) override
    {
        return m_real.create([this, onFire = std::move(onFire)] {
            onFire();
            if (afterTick)
                afterTick();
        });
    }
    std::function<void()> afterTick;

private:
    forms::QtTimerEngine m_real;
};

class ScriptedRandom : public forms::RandomService {
public:
    void randomize() override {}
    double rnd() override
    {
        if (!script.empty()) {
            const double r = script.front();
            script.pop_front();
            return r;
        }
        return std::uniform_real_distribution<double>(0.0, 1.0)(m_gen);
    }
    std::deque<double> script;

private:
    std::mt19937_64 m_gen{7};
};

class TimedBeep : public forms::BeepService {
public:
    void beep() override
    {
        if (onBeep)
            onBeep(nowMs());
        m_real.beep();
    }
    std::function<void(double)> onBeep;

private:
    forms::QtBeep m_real;
};

class TimedSound : public forms::SoundService {
public:
    void playSound(const QString &) override
    {
        if (onPlay)
            onPlay(nowMs());
    }
    std::function<void(double)> onPlay;
};

// Collects what is repainted in one window, in window pixels, between two looks.
class PaintWatch : public QObject {
public:
    QWidget *window = nullptr;
    QRegion painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && window && w && w->window() == window)
            painted += static_cast<QPaintEvent *>(event)->region().translated(w->mapTo(window, QPoint(0, 0)));
        return false;
    }
};

qint64 area(const QRegion &r)
{
    qint64 a = 0;
    for (const QRect &rect : r)
        a += qint64(rect.width()) * rect.height();
    return a;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setWindowIcon(velmora::pictures::heartIcon());
    g_clock.start();
    const int crossings = argc > 1 ? std::max(1, atoi(argv[1])) : 1;

    ObservedTimers timers;
    forms::QtMessageBox msgbox;
    TimedBeep beep;
    TimedSound sound;
    ScriptedRandom random;
    random.script = {0.65}; // deal position 1: card 7, the 0:30 card
    forms::QtScreen screen;
    forms::Services services{&timers, &msgbox, &beep, &sound, &random, &screen};
    velmora::Program p(services);
    p.registry().onLastUnloaded = [] { QCoreApplication::exit(0); };

    PaintWatch paints;
    app.installEventFilter(&paints);

    double started = 0;
    std::vector<double> wraps;
    std::vector<qint64> paintAreas;
    float lastLeft = 0;
    double aboutOpened = 0;

    auto finish = [&] {
        if (!paintAreas.empty()) {
            qint64 sum = 0, max = 0;
            for (qint64 a : paintAreas) {
                sum += a;
                max = std::max(max, a);
            }
            say("paint_px_mean", double(sum) / double(paintAreas.size()));
            say("paint_px_max", double(max));
            say("window_px", double(p.frmAbout().window()->width()) * p.frmAbout().window()->height());
        }
        timers.afterTick = nullptr;
        p.frmAbout().Command1_Click();
        p.Mainfrm().mnuExit_Click();
        say("done");
    };

    // The heart: a wrap is the step that puts it back at the left edge.
    auto watchHeart = [&] {
        if (!p.frmAbout().isLoaded() || !p.frmAbout().Main)
            return;
        const float left = p.frmAbout().Main->Left();
        if (left == lastLeft)
            return;
        // What the previous step repainted (painting follows the step, so it is read one later).
        if (!wraps.empty())
            paintAreas.push_back(area(paints.painted));
        paints.painted = QRegion();
        if (left < lastLeft) {
            wraps.push_back(nowMs());
            if (wraps.size() == 1)
                say("first_wrap_ms", wraps.back() - aboutOpened);
            else
                say("crossing_ms", wraps.back() - wraps[wraps.size() - 2]);
            if (int(wraps.size()) == crossings + 1)
                QTimer::singleShot(0, &app, finish);
        }
        lastLeft = left;
    };

    auto openAbout = [&] {
        p.Mainfrm().mnuAbout->trigger();
        aboutOpened = nowMs();
        paints.window = p.frmAbout().window();
        lastLeft = p.frmAbout().Main->Left();
        timers.afterTick = watchHeart;
        say("about_opened");
    };

    beep.onBeep = [&](double t) {
        say("beep_ms", t - started);
        // The flash is over a second after it started; then the About window.
        QTimer::singleShot(1500, &app, openAbout);
    };
    sound.onPlay = [&](double t) { say("sound_ms", t - started); };

    auto startCountdown = [&] {
        p.Mainfrm().Command1->click(); // Shuffle Cards
        p.Mainfrm().Image1->Click();   // the card pile
        if (!p.Mainfrm().Command3->isVisible()) {
            say("error: the first card is not a timer card");
            QCoreApplication::exit(1);
            return;
        }
        started = nowMs();
        p.Mainfrm().Command3->click(); // Start Timer
        say("countdown_started");
    };

    p.Mainfrm().Show();
    QTimer::singleShot(500, &app, startCountdown);
    return app.exec();
}
