// A seeded random storm over the whole program on the virtual clock: clicks on every button,
// picture and menu item of the windows on screen, close requests to any loaded window and jumps
// of the clock, with the program's rules checked after every step. When the program ends, a
// fresh one starts and the storm goes on.
//
// VELMORA_STORM_SEED: a number, or "random" for a seed from the clock (default: a fixed seed).
// VELMORA_STORM_STEPS: the number of steps (default 100000).

#include "fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <random>

using testing::Harness;

namespace {

// A fixed default, so that a run without the environment variable repeats the same storm.
constexpr quint64 kDefaultSeed = 20240917;
constexpr int kDefaultSteps = 100000;
// Longest single clock jump in milliseconds; also the top of drawJump's range.
constexpr qint64 kLongestJump = 200000;

// Card numbers, as stored in d, whose reveal shows the timer panel. Card 7 presets 0:30 and the
// other two preset 3:00, as checkGameWindow expects.
bool isTimerCard(int c)
{
    return c == 6 || c == 7 || c == 10;
}

// What the timer panel reads for a number of seconds: minutes plain, seconds in two digits.
std::pair<QString, QString> clockText(int seconds)
{
    // For example, 90 seconds gives "1" and "30", and 65 gives "1" and "05".
    return {QString::number(seconds / 60), QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'))};
}

// One thing the user (or time) can do now.
struct Action {
    enum Kind { Jump, Button, Picture, Menu, Close };
    Kind kind;
    forms::Form *form;
    // Held in a QPointer, so a target destroyed by an earlier event reads as null instead of
    // dangling.
    QPointer<QObject> target;
    QString name;
    // Relative chance of being picked in step(). It is filled in by weightOf only after the whole
    // list is built.
    double weight;
};

// Drives one Harness at a time from a single mt19937_64. Every action, random script, jump and
// message-box delay is drawn from that generator, so the seed alone fixes the whole storm. It
// keeps its own model of the run and compares the program against it after every step.
class Storm {
public:
    explicit Storm(quint64 seed) : m_seed(seed), m_rng(seed) {}

    void step(int n);
    // Empty while every check passes. fail() sets it once, and the driver loop stops at the first
    // non-empty value.
    QString failure;

    // Counters for the closing summary only; no check reads them.
    struct Stats {
        int runs = 0, shuffles = 0, reveals = 0, timerCards = 0, endOfDeck = 0, startTimer = 0;
        int stoppedCountdowns = 0, beeps = 0, sounds = 0, aboutOpenings = 0, aboutWraps = 0;
        int sugOpenings = 0, sugCycles = 0, sugShuffles = 0, introRecalls = 0, instrOpenings = 0, msgBoxes = 0;
        int closes = 0, nestedTime = 0;
    } stats;

private:
    void newRun();
    QList<Action> actions();
    double weightOf(const Action &a) const;
    qint64 drawJump();
    void perform(const Action &a);
    void checkStart();
    void check();
    void checkGameWindow();
    void checkCountdown();
    void fail(const QString &condition, const QString &detail);
    QString trail() const;
    std::array<forms::Form *, 5> forms() const;
    static const char *formName(int i);

    quint64 m_seed;
    std::mt19937_64 m_rng;
    // Null before the first step. It is replaced by newRun whenever the program has ended.
    std::unique_ptr<Harness> h;
    int m_step = 0;
    QStringList m_trail;

    // The storm's own account of the run, which the program has to match.
    bool m_shuffled = false;
    int m_reveals = 0;        // clicks on the card pile since the last shuffle
    int m_sugClicks = 0;      // clicks on the suggestion pile since the window was loaded or shuffled
    int m_sugFirst = 1;       // the panel that the first of those clicks shows
    qint64 m_aboutLoadedAt = 0;
    // Virtual time at which the running countdown must beep. It is empty whenever Timer1 must be
    // off.
    std::optional<qint64> m_expectBeep;
    qint64 m_tick1Anchor = 0; // when Timer1 was last switched on from off
    // Due times of pending "time.wav" sounds, each 100 ms after its beep, oldest first.
    std::deque<qint64> m_expectSounds;
    // Stays -1 until the first beep or sound of the run. The flash checks use these to bound
    // Timer2 and the red panel.
    qint64 m_lastBeep = -1, m_lastSound = -1;
    // Entries of the fakes' recorded lists already consumed, so each check looks only at new ones.
    // m_expectMsg counts the boxes the current step should show.
    int m_beepsSeen = 0, m_soundsSeen = 0, m_msgSeen = 0, m_expectMsg = 0;
    // Times the last-unloaded callback fired this run: 0 while anything is loaded, exactly 1
    // after.
    int m_lastUnloadedCalls = 0;
    // Set for a step that leaves the game, namely its Command2, the Exit menu or a close of
    // Mainfrm. No form may load during such a step.
    bool m_exitPath = false;
    // True only for the step that clicked the card pile after a shuffle. It gates the preset check
    // and the stopped-countdown check.
    bool m_justRevealed = false;
    // Load counts and windows of the five forms as of the last check, indexed like forms(). They
    // reveal reloads and windows that outlive an unload.
    std::array<int, 5> m_loads{};
    std::array<QPointer<QWidget>, 5> m_windows;
};

// Records the first failed condition and returns from the enclosing function, so its later checks
// are skipped. It can only be used in void members.
#define STORM_CHECK(cond, detail)                                                                  \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fail(QStringLiteral(#cond), detail);                                                   \
            return;                                                                                \
        }                                                                                          \
    } while (false)

// The fixed order is 0 game, 1 intro, 2 About, 3 instructions and 4 suggestions. formName, m_loads
// and m_windows all share these indexes.
std::array<forms::Form *, 5> Storm::forms() const
{
    auto &p = h->p();
    return {&p.Mainfrm(), &p.frmIntro(), &p.frmAbout(), &p.frmInstr(), &p.frmSug()};
}

const char *Storm::formName(int i)
{
    static const char *names[] = {"Mainfrm", "frmIntro", "frmAbout", "frmInstr", "frmSug"};
    return names[i];
}

void Storm::fail(const QString &condition, const QString &detail)
{
    // Keeps the first failure; later calls leave it unchanged.
    if (!failure.isEmpty())
        return;
    // The message starts with the seed so the run can be repeated, and ends with the recent action
    // trail.
    failure = QStringLiteral("storm seed %1 (rerun with VELMORA_STORM_SEED=%1), run %2, step %3, t=%4 ms: %5 [%6]\n%7")
                  .arg(m_seed)
                  .arg(stats.runs)
                  .arg(m_step)
                  .arg(h ? h->clock.now() : 0)
                  .arg(detail, condition, trail());
}

QString Storm::trail() const
{
    // Only the last 60 entries are shown. With 250 entries, i runs from 190 to 249.
    const int shown = int(qMin<qsizetype>(m_trail.size(), 60));
    QString s = QStringLiteral("actions of this run (%1, last %2 shown):\n").arg(m_trail.size()).arg(shown);
    for (qsizetype i = m_trail.size() - shown; i < m_trail.size(); ++i)
        s += QStringLiteral("  ") + m_trail[i] + QLatin1Char('\n');
    return s;
}

void Storm::newRun()
{
    // The old program is destroyed before the new one is built, so its windows never meet the new
    // ones in check()'s count of top-level widgets.
    h.reset();
    h = std::make_unique<Harness>();
    ++stats.runs;
    m_trail.clear();
    m_shuffled = false;
    m_reveals = 0;
    m_sugClicks = 0;
    m_sugFirst = 1;
    m_expectBeep.reset();
    m_expectSounds.clear();
    m_lastBeep = m_lastSound = -1;
    m_beepsSeen = m_soundsSeen = m_msgSeen = m_expectMsg = 0;
    m_lastUnloadedCalls = 0;
    m_exitPath = false;
    m_justRevealed = false;
    m_loads.fill(0);
    m_windows.fill(nullptr);
    // Counted so that check() can demand exactly one call, at the moment the last form unloads.
    h->p().registry().onLastUnloaded = [this] { ++m_lastUnloadedCalls; };
    // A message box is answered at once; sometimes time goes by first, as timers run on
    // behind a modal box.
    h->msgbox.onShow = [this](const testing::MsgBoxCall &) {
        // One box in four stays open for a random jump, so timer handlers run while a handler is
        // still inside the box.
        if (std::uniform_int_distribution<int>(0, 3)(m_rng) == 0) {
            ++stats.nestedTime;
            const qint64 ms = drawJump();
            m_trail.append(QStringLiteral("    (message box open for %1 ms)").arg(ms));
            h->advance(ms);
        }
    };
    m_trail.append(QStringLiteral("#%1 start").arg(m_step));
    h->start();
    // Completes any deletions posted during start-up before the first checks.
    testing::flushDeferredDeletes();
    checkStart();
}

void Storm::checkStart()
{
    auto &p = h->p();
    STORM_CHECK(p.frmIntro().isLoaded() && p.frmIntro().window()->isVisible(), QStringLiteral("start-up shows the intro"));
    STORM_CHECK(p.Mainfrm().isLoaded() && !p.Mainfrm().window()->isVisible(),
                QStringLiteral("start-up loads the game window hidden"));
    check();
}

qint64 Storm::drawJump()
{
    // Log-uniform from 1 ms to 200 s: most jumps are short, so countdowns, flashes and the
    // heart's flight are often caught part of the way through.
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(m_rng);
    // u = 0 gives 1 ms and u = 1 gives 200000 ms, while u = 0.5 gives exp(0.5 · ln 200000), about
    // 447 ms. qBound clamps rounding at both ends.
    return qBound<qint64>(1, qint64(std::llround(std::exp(u * std::log(double(kLongestJump))))), kLongestJump);
}

QList<Action> Storm::actions()
{
    QList<Action> list;
    // Added unconditionally, so the list is never empty and step() always has a choice.
    list.append({Action::Jump, nullptr, nullptr, QStringLiteral("clock"), 0});
    const auto all = forms();
    for (int i = 0; i < 5; ++i) {
        forms::Form *f = all[i];
        // Unloaded forms offer nothing. Loaded but hidden ones offer only a close request.
        if (!f->isLoaded())
            continue;
        const QString form = QString::fromLatin1(formName(i));
        list.append({Action::Close, f, f->window(), QStringLiteral("close %1").arg(form), 0});
        if (!f->window()->isVisible())
            continue;
        // Only visible buttons and pictures are offered, since the user could not click hidden
        // ones.
        for (QAbstractButton *b : f->window()->findChildren<QAbstractButton *>())
            if (b->isVisible())
                list.append({Action::Button, f, b, QStringLiteral("%1 button \"%2\"").arg(form, b->text()), 0});
        // Image has no meta-object of its own, so findChildren<Image *> would match any widget.
        for (QWidget *w : f->window()->findChildren<QWidget *>())
            if (auto *im = dynamic_cast<forms::Image *>(w); im && im->isVisible())
                list.append({Action::Picture, f, im,
                             QStringLiteral("%1 picture at %2,%3").arg(form).arg(im->Left()).arg(im->Top()), 0});
        if (QMenuBar *bar = f->menuBar()) {
            for (QAction *top : bar->actions()) {
                // A top-level menu entry with a submenu contributes the submenu's items, and one
                // without a submenu contributes itself.
                const QList<QAction *> items = top->menu() ? top->menu()->actions() : QList<QAction *>{top};
                for (QAction *a : items)
                    list.append({Action::Menu, f, a, QStringLiteral("%1 menu \"%2\"").arg(form, a->text()), 0});
            }
        }
    }
    for (Action &a : list)
        a.weight = weightOf(a);
    return list;
}

double Storm::weightOf(const Action &a) const
{
    auto &p = h->p();
    auto &m = p.Mainfrm();
    const QObject *t = a.target;
    switch (a.kind) {
    case Action::Jump:
        // The jump outweighs any single control, so time passes often between clicks.
        return 4.0;
    case Action::Close:
        // Leaving the game ends the run; let most runs get far first.
        return a.form == &m ? 0.03 : 0.3;
    default:
        break;
    }
    // Command2 and Exit leave the game just as closing it does, so they share its low weight.
    if (t == m.Command2 || t == m.mnuExit)
        return 0.03;
    if (t == m.Image1)
        return 2.0;
    // Rare enough that a deck is often played to its end.
    if (t == m.Command1)
        return 0.4;
    if (t == m.Command3 || t == p.frmSug().Image1)
        return 1.5;
    if (t == m.mnuinfo || t == m.mnuInstruct)
        return 0.4;
    if (t == m.mnuAbout || t == m.mnuSuggest)
        return 0.6;
    return 1.0;
}

void Storm::perform(const Action &a)
{
    auto &p = h->p();
    auto &m = p.Mainfrm();
    const qint64 now = h->clock.now();
    const QObject *t = a.target;
    // Decided before the event runs, because the event may unload the very forms the test reads.
    m_exitPath = t == m.Command2 || t == m.mnuExit || (a.kind == Action::Close && a.form == &m);
    m_justRevealed = false;
    const bool aboutWasLoaded = p.frmAbout().isLoaded();

    // The storm's account before the event.
    if (t == m.Command1) {
        // Fresh numbers for the deal; the shuffle draws about 29 on average.
        h->random.script.clear();
        // 300 values, refilled on every shuffle, so each deal draws fresh numbers from the storm's
        // generator.
        std::uniform_real_distribution<double> r(0.0, 1.0);
        for (int i = 0; i < 300; ++i)
            h->random.script.push_back(r(m_rng));
    } else if (t == m.Image1) {
        // After a shuffle, a click on the pile stops any countdown, so no beep is expected any
        // more. Before a shuffle it must show exactly one message box.
        if (m_shuffled) {
            if (m_expectBeep)
                ++stats.stoppedCountdowns;
            m_expectBeep.reset();
        } else {
            ++m_expectMsg;
        }
    } else if (t == m.Command3) {
        // c is the card on show. Card 7 counts 31 ticks and the other timer cards 180.
        const int c = m.d[m_reveals];
        const qint64 ticks = c == 7 ? 31 : 180;
        qint64 firstTick;
        if (m.Timer1->Enabled()) {
            // Switching on a timer that is on keeps its running interval.
            firstTick = m_tick1Anchor + 1000 * ((now - m_tick1Anchor) / 1000 + 1);
        } else {
            m_tick1Anchor = now;
            firstTick = now + 1000;
        }
        // The beep comes on the last tick: the first tick plus ticks − 1 seconds. For card 7 that
        // is 30 s after the first tick.
        m_expectBeep = firstTick + (ticks - 1) * 1000;
        ++stats.startTimer;
    } else if (a.form == &p.frmSug() && a.kind == Action::Menu) {
        // Every menu item of the suggestion window is expected to show one message box.
        ++m_expectMsg;
    }
    std::optional<int> sugDrawn;
    if (t == p.frmSug().Command2) {
        h->random.script.clear();
        const double r = std::uniform_real_distribution<double>(0.0, 1.0)(m_rng);
        h->random.script.push_back(r);
        // Panel that the scripted value should select. For example, r = 0.7 gives int(2.1) + 1 =
        // 3.
        sugDrawn = int(r * 3) + 1;
    }

    qint64 jump = 0;
    QString what = a.name;
    if (a.kind == Action::Jump) {
        jump = drawJump();
        what = QStringLiteral("clock +%1 ms").arg(jump);
    }
    m_trail.append(QStringLiteral("#%1 t=%2 %3").arg(m_step).arg(now).arg(what));
    switch (a.kind) {
    case Action::Jump:
        h->advance(jump);
        break;
    case Action::Button:
        static_cast<QAbstractButton *>(a.target.data())->click();
        break;
    case Action::Picture:
        QTest::mouseClick(static_cast<QWidget *>(a.target.data()), Qt::LeftButton);
        break;
    case Action::Menu:
        static_cast<QAction *>(a.target.data())->trigger();
        break;
    case Action::Close:
        ++stats.closes;
        a.form->window()->close();
        break;
    }
    // As the event loop would after the event.
    testing::flushDeferredDeletes();
    // Deferred deletions first, then posted events, which together stand in for the rest of an
    // event-loop pass.
    QCoreApplication::sendPostedEvents();

    // The storm's account after the event.
    if (t == m.Command1) {
        m_shuffled = true;
        m_reveals = 0;
        ++stats.shuffles;
    } else if (t == m.Image1 && m_shuffled) {
        // Clicks beyond ten still raise m_reveals. From the eleventh on they count as end-of-deck
        // clicks.
        ++m_reveals;
        m_justRevealed = true;
        if (m_reveals <= 10) {
            ++stats.reveals;
            if (isTimerCard(m.d[m_reveals]))
                ++stats.timerCards;
        } else {
            ++stats.endOfDeck;
        }
    } else if (t == p.frmSug().Image1) {
        ++m_sugClicks;
        // Panels repeat every three clicks, so the fourth click is the first to bring back a panel
        // already seen.
        if (m_sugClicks == 4)
            ++stats.sugCycles;
    } else if (sugDrawn) {
        m_sugClicks = 0;
        m_sugFirst = *sugDrawn;
        ++stats.sugShuffles;
    }
    const auto all = forms();
    // A load count above the last check's means this step loaded the form.
    if (all[2]->loadCount() > m_loads[2]) {
        m_aboutLoadedAt = now;
        ++stats.aboutOpenings;
    }
    if (all[4]->loadCount() > m_loads[4]) {
        m_sugClicks = 0;
        m_sugFirst = 1;
        ++stats.sugOpenings;
    }
    // Any intro load after its first is a recall through Info.
    if (all[1]->loadCount() > m_loads[1] && m_loads[1] > 0)
        ++stats.introRecalls;
    if (all[3]->loadCount() > m_loads[3])
        ++stats.instrOpenings;
    // The heart moves every 75 ms over 128 positions, so 127 ticks (9525 ms) means it reached the
    // wrap before About closed.
    if (aboutWasLoaded && !all[2]->isLoaded() && (now - m_aboutLoadedAt) / 75 >= 127)
        ++stats.aboutWraps;
}

void Storm::step(int n)
{
    m_step = n;
    // Starts a program at the first step and again after the previous one ended. A failure at
    // start-up ends the step there.
    if (!h || h->p().registry().ended()) {
        newRun();
        if (!failure.isEmpty())
            return;
    }
    const QList<Action> list = actions();
    double total = 0;
    for (const Action &a : list)
        total += a.weight;
    // Roulette pick: the weights are subtracted in turn until pick falls below one. The last
    // action stands in if rounding carries pick past the total.
    double pick = std::uniform_real_distribution<double>(0.0, total)(m_rng);
    const Action *chosen = &list.last();
    for (const Action &a : list) {
        if (pick < a.weight) {
            chosen = &a;
            break;
        }
        pick -= a.weight;
    }
    perform(*chosen);
    // Every step is followed by a full check, so a failure names the step that caused it.
    check();
}

void Storm::check()
{
    auto &p = h->p();
    const auto all = forms();
    const qint64 now = h->clock.now();

    // One Qt window per loaded form, one load per window, and the loop ends with the last one.
    int loaded = 0, visible = 0, loads = 0;
    QStringList onScreen, inMemory;
    for (int i = 0; i < 5; ++i) {
        forms::Form *f = all[i];
        const QString name = QString::fromLatin1(formName(i));
        // Loads minus destructions must be 1 while the form is loaded and 0 otherwise.
        STORM_CHECK(f->loadCount() - f->terminateCount() == (f->isLoaded() ? 1 : 0),
                    QStringLiteral("%1 was loaded %2 times and destroyed %3 times, loaded now: %4")
                        .arg(name)
                        .arg(f->loadCount())
                        .arg(f->terminateCount())
                        .arg(f->isLoaded()));
        STORM_CHECK(f->loadCount() - m_loads[i] <= 1, QStringLiteral("%1 loaded twice in one step").arg(name));
        // A window remembered from the last check must still be the form's window, with no load in
        // between. An unload followed by a reload in one step would break this.
        if (m_windows[i])
            STORM_CHECK(m_windows[i] == f->window() && f->loadCount() == m_loads[i],
                        QStringLiteral("%1: its window survived an unload, or its load handler ran again").arg(name));
        loads += f->loadCount() - m_loads[i];
        // Every load handler centres its window, and nothing moves a window after that.
        if (f->isLoaded())
            STORM_CHECK(f->Left() == float((h->screen.width - f->Width()) / 2)
                            && f->Top() == float((h->screen.height - f->Height()) / 2),
                        QStringLiteral("%1 at %2,%3, not centred").arg(name).arg(f->Left()).arg(f->Top()));
        if (f->isLoaded()) {
            ++loaded;
            inMemory << name;
            if (f->window()->isVisible()) {
                ++visible;
                onScreen << name;
            }
        }
    }
    int topLevel = 0;
    // Menus pop up as top-level widgets of their own and are left out of the count.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!qobject_cast<QMenu *>(w))
            ++topLevel;
    STORM_CHECK(topLevel == loaded, QStringLiteral("%1 top-level windows for %2 loaded forms").arg(topLevel).arg(loaded));
    STORM_CHECK(p.registry().loadedCount() == loaded,
                QStringLiteral("registry counts %1 loaded, forms say %2").arg(p.registry().loadedCount()).arg(loaded));
    // The registry must report the end exactly when no form is loaded, and the callback must have
    // fired exactly once by then.
    STORM_CHECK(p.registry().ended() == (loaded == 0), QStringLiteral("the loop must end exactly when no window is loaded"));
    STORM_CHECK(m_lastUnloadedCalls == (loaded == 0 ? 1 : 0),
                QStringLiteral("end of the loop signalled %1 times").arg(m_lastUnloadedCalls));
    // On the way out, or once the game window is gone, no form may load.
    if (m_exitPath || !p.Mainfrm().isLoaded())
        STORM_CHECK(loads == 0, QStringLiteral("a window was loaded on the way out"));
    // Something must stay on screen while any form is loaded, so the user is never left with an
    // invisible program.
    STORM_CHECK(loaded == 0 || visible > 0,
                QStringLiteral("windows loaded (%1) but none visible").arg(inMemory.join(QLatin1Char(' '))));

    // Message boxes only where a handler shows one; each returns at once.
    const int newMsgs = int(h->msgbox.calls.size()) - m_msgSeen;
    STORM_CHECK(newMsgs == m_expectMsg, QStringLiteral("%1 message boxes, %2 expected").arg(newMsgs).arg(m_expectMsg));
    for (qsizetype i = m_msgSeen; i < h->msgbox.calls.size(); ++i) {
        const auto &call = h->msgbox.calls[i];
        // "To Start the Game" uses the exclamation style, and every other box uses the information
        // style.
        STORM_CHECK(call.style == (call.title == QLatin1String("To Start the Game") ? forms::vbExclamation
                                                                                     : forms::vbInformation),
                    QStringLiteral("message box \"%1\" with style %2").arg(call.title).arg(call.style));
    }
    stats.msgBoxes += newMsgs;
    m_msgSeen = int(h->msgbox.calls.size());
    m_expectMsg = 0;

    // Beeps only at the end tick the storm expects; each followed 100 ms later by one
    // "time.wav", unless the game window went first.
    for (; m_beepsSeen < h->beep.times.size(); ++m_beepsSeen) {
        const qint64 b = h->beep.times[m_beepsSeen];
        STORM_CHECK(m_expectBeep && *m_expectBeep == b,
                    QStringLiteral("beep at %1, expected %2").arg(b).arg(m_expectBeep ? QString::number(*m_expectBeep) : QStringLiteral("none")));
        m_expectBeep.reset();
        m_expectSounds.push_back(b + 100);
        m_lastBeep = b;
        ++stats.beeps;
    }
    for (; m_soundsSeen < h->sound.times.size(); ++m_soundsSeen) {
        const qint64 s = h->sound.times[m_soundsSeen];
        STORM_CHECK(h->sound.names[m_soundsSeen] == QLatin1String("time.wav"),
                    QStringLiteral("sound \"%1\"").arg(h->sound.names[m_soundsSeen]));
        // Sounds must arrive in order, each at the time its beep set.
        STORM_CHECK(!m_expectSounds.empty() && m_expectSounds.front() == s,
                    QStringLiteral("\"time.wav\" at %1, expected %2")
                        .arg(s)
                        .arg(m_expectSounds.empty() ? QStringLiteral("none") : QString::number(m_expectSounds.front())));
        m_expectSounds.pop_front();
        m_lastSound = s;
        ++stats.sounds;
    }
    // Once the game window unloads, nothing of its countdown or flash may still be awaited.
    if (!p.Mainfrm().isLoaded()) {
        // The countdown and the flash end with the window.
        m_expectBeep.reset();
        m_expectSounds.clear();
    }
    // A due time already passed without a recording means a beep or sound went missing.
    STORM_CHECK(!m_expectBeep || *m_expectBeep > now, QStringLiteral("no beep at %1").arg(m_expectBeep.value_or(0)));
    STORM_CHECK(m_expectSounds.empty() || m_expectSounds.front() > now,
                QStringLiteral("no \"time.wav\" at %1").arg(m_expectSounds.empty() ? 0 : m_expectSounds.front()));

    if (loaded == 0) {
        STORM_CHECK(h->clock.armedCount() == 0, QStringLiteral("a timer still runs after the program ended"));
    } else {
        // The game window is hidden exactly while About or Suggestion Cards is open, or before
        // the hand-over.
        auto &m = p.Mainfrm();
        // The intro still has its Timer2 only during the opening, before the hand-over.
        const bool introOpening = p.frmIntro().isLoaded() && p.frmIntro().Timer2->Enabled();
        STORM_CHECK(!(p.frmAbout().isLoaded() && p.frmSug().isLoaded()), QStringLiteral("About and Suggestion Cards both open"));
        if (m.isLoaded())
            STORM_CHECK(m.window()->isVisible() != (p.frmAbout().isLoaded() || p.frmSug().isLoaded() || introOpening),
                        QStringLiteral("game window visible: %1; on screen: %2")
                            .arg(m.window()->isVisible())
                            .arg(onScreen.join(QLatin1Char(' '))));
        if (introOpening) {
            // A pending hand-over is allowed only on the intro's first load, before 6000 ms, with
            // the intro visible.
            STORM_CHECK(p.frmIntro().loadCount() == 1 && now < 6000 && p.frmIntro().window()->isVisible(),
                        QStringLiteral("hand-over pending at %1 ms").arg(now));
        }
        if (m.isLoaded()) {
            checkGameWindow();
            if (!failure.isEmpty())
                return;
        }
        if (p.frmAbout().isLoaded()) {
            auto &a = p.frmAbout();
            const qint64 ticks = (now - m_aboutLoadedAt) / 75;
            // After 0 ticks the heart is at -1050, and after 127 ticks (1 + 127) % 128 = 0 puts it
            // back at -1110. 6570 is -1110 + 60 · 128, a value the modulo never produces.
            const float left = -1110.0f + 60.0f * float((1 + ticks) % 128);
            STORM_CHECK(a.Main->Left() == left && a.Main->Left() != 6570.0f,
                        QStringLiteral("heart at %1 after %2 ticks, expected %3").arg(a.Main->Left()).arg(ticks).arg(left));
            // The raised wings (heart1) show on even ticks after the first. heart2 shows on odd
            // ticks and at load.
            const bool raised = ticks > 0 && ticks % 2 == 0;
            STORM_CHECK(a.Main->Picture().cacheKey() == (raised ? a.heart1 : a.heart2)->Picture().cacheKey(),
                        QStringLiteral("wings after %1 ticks").arg(ticks));
        }
        if (p.frmSug().isLoaded()) {
            auto &s = p.frmSug();
            const int n = m_sugClicks;
            const int first = m_sugFirst - 1;
            // SugNum is the panel the next click shows. For example, with m_sugFirst 2 and 2
            // clicks, first is 1, SugNum is (1 + 2) % 3 + 1 = 1, and the panel on show is (1 + 1)
            // % 3 + 1 = 3.
            STORM_CHECK(s.SugNum == (first + n) % 3 + 1,
                        QStringLiteral("SugNum %1 after %2 clicks from panel %3").arg(s.SugNum).arg(n).arg(m_sugFirst));
            const int shown = n == 0 ? 0 : (first + n - 1) % 3 + 1;
            STORM_CHECK(s.Image2->Visible() == (n > 0) && s.Label1->Visible() == (shown == 1)
                            && s.Label2->Visible() == (shown == 2) && s.Label3->Visible() == (shown == 3),
                        QStringLiteral("suggestion panels after %1 clicks").arg(n));
        }
    }

    // Snapshot for the next check. It is reached only when every check above passed, since
    // STORM_CHECK returns early.
    for (int i = 0; i < 5; ++i) {
        m_loads[i] = all[i]->loadCount();
        m_windows[i] = all[i]->window();
    }
}

void Storm::checkGameWindow()
{
    auto &m = h->p().Mainfrm();

    // The deal order: all 0 before the first shuffle, a permutation of 1..10 after.
    if (!m_shuffled) {
        // Before any shuffle the deal array must be untouched, with every slot 0.
        for (int k = 1; k <= 10; ++k)
            STORM_CHECK(m.d[k] == 0, QStringLiteral("d%1 = %2 before any shuffle").arg(k).arg(m.d[k]));
        STORM_CHECK(m.num == 0, QStringLiteral("num = %1 before any shuffle").arg(m.num));
    } else {
        std::array<bool, 11> seen{};
        for (int k = 1; k <= 10; ++k) {
            // Slots 1..10 must hold each card exactly once, and seen catches duplicates.
            STORM_CHECK(m.d[k] >= 1 && m.d[k] <= 10 && !seen[m.d[k]],
                        QStringLiteral("d%1 = %2 is no part of a permutation").arg(k).arg(m.d[k]));
            seen[m.d[k]] = true;
        }
        // num is 0 until the first reveal, then reveals + 1 capped at 11. For example, 3 reveals
        // give 4, and 12 reveals give 11.
        const int expectNum = m_reveals == 0 ? 0 : qMin(m_reveals + 1, 11);
        STORM_CHECK(m.num == expectNum, QStringLiteral("num = %1 after %2 reveals").arg(m.num).arg(m_reveals));
    }

    // The panels on show: one row of the reveal's outcome table.
    const bool timerPanel = m.Frame1->Visible() && m.Label2->Visible() && m.Label3->Visible() && m.Command3->Visible();
    const bool noTimerPanel = !m.Frame1->Visible() && !m.Label2->Visible() && !m.Label3->Visible() && !m.Command3->Visible();
    const QString shown = QStringLiteral("Image2 %1, Label1 %2 \"%3\", lblEndGame %4, Frame1 %5")
                              .arg(m.Image2->Visible())
                              .arg(m.Label1->Visible())
                              .arg(m.Label1->Caption().left(30))
                              .arg(m.lblEndGame->Visible())
                              .arg(m.Frame1->Visible());
    // With no card revealed, nothing may show. Once shuffled, the whole timer panel must be hidden
    // too.
    if (!m_shuffled || m_reveals == 0) {
        STORM_CHECK(!m.Image2->Visible() && !m.Label1->Visible() && m.Label1->Caption().isEmpty() && !m.lblEndGame->Visible()
                        && !m.Frame1->Visible() && (!m_shuffled || noTimerPanel),
                    QStringLiteral("nothing should show: ") + shown);
    } else if (m_reveals <= 10) {
        const int c = m.d[m_reveals];
        // A revealed card shows its own text, and the timer panel shows exactly when it is a timer
        // card.
        STORM_CHECK(m.Image2->Visible() && m.Label1->Visible() && !m.str[c].isEmpty() && m.Label1->Caption() == m.str[c]
                        && !m.lblEndGame->Visible() && (isTimerCard(c) ? timerPanel : noTimerPanel),
                    QStringLiteral("card %1 should show: ").arg(c) + shown);
        if (m_justRevealed && isTimerCard(c)) {
            const bool half = c == 7;
            // Checked only on the revealing step, before Start Timer can change the values.
            STORM_CHECK(m.Label2->Caption() == (half ? "0" : "3") && m.Label3->Caption() == (half ? "30" : "00")
                            && m.Min == (half ? 0 : 2) && m.sec == (half ? 30 : 59),
                        QStringLiteral("preset of card %1: %2:%3, Min %4, sec %5")
                            .arg(c)
                            .arg(m.Label2->Caption(), m.Label3->Caption())
                            .arg(m.Min)
                            .arg(m.sec));
        }
    } else {
        // Past the tenth card the pile shows the end text str[11] and lblEndGame, with no timer
        // panel.
        STORM_CHECK(m.Image2->Visible() && m.Label1->Visible() && !m.str[11].isEmpty() && m.Label1->Caption() == m.str[11]
                        && m.lblEndGame->Visible() && noTimerPanel,
                    QStringLiteral("the end of the deck should show: ") + shown);
    }
    if (m_justRevealed)
        STORM_CHECK(!m.Timer1->Enabled(), QStringLiteral("a click on the card pile leaves the countdown running"));

    checkCountdown();
}

void Storm::checkCountdown()
{
    auto &m = h->p().Mainfrm();
    const qint64 now = h->clock.now();
    // Timer2 and Timer3 are never both on.
    STORM_CHECK(!(m.Timer2->Enabled() && m.Timer3->Enabled()), QStringLiteral("Timer2 and Timer3 both on"));
    // Timer1 runs exactly while the storm expects a beep.
    STORM_CHECK(m.Timer1->Enabled() == m_expectBeep.has_value(),
                QStringLiteral("Timer1 %1 while the storm expects %2").arg(m.Timer1->Enabled()).arg(m_expectBeep.has_value()));
    if (m.Timer1->Enabled()) {
        // The panel shows one second more than Min and sec hold.
        const int left = m.Min * 60 + m.sec + 1;
        STORM_CHECK(m.Min >= -1 && m.Min <= 2 && m.sec >= 0 && m.sec <= 59 && (m.Min >= 0 || m.sec == 59) && left >= 0,
                    QStringLiteral("Min %1, sec %2 during a countdown").arg(m.Min).arg(m.sec));
        const auto [minutes, seconds] = clockText(left);
        STORM_CHECK(m.Label2->Caption() == minutes && m.Label3->Caption() == seconds,
                    QStringLiteral("panel %1:%2 with Min %3, sec %4").arg(m.Label2->Caption(), m.Label3->Caption()).arg(m.Min).arg(m.sec));
        // Ticks to go: one per second still shown, then the end tick.
        STORM_CHECK(*m_expectBeep - now > qint64(left) * 1000 && *m_expectBeep - now <= qint64(left + 1) * 1000,
                    QStringLiteral("%1 s shown, beep due in %2 ms").arg(left).arg(*m_expectBeep - now));
    }
    // Timer2 may run only within the 100 ms between a beep and its flash start.
    if (m.Timer2->Enabled())
        STORM_CHECK(m_lastBeep >= 0 && now < m_lastBeep + 100, QStringLiteral("flash start pending since the beep at %1").arg(m_lastBeep));
    const bool red = m.Label3->BackColor() == forms::colors::Red;
    STORM_CHECK(m.Label2->BackColor() == m.Label3->BackColor() && m.Frame1->BackColor() == m.Label3->BackColor(),
                QStringLiteral("timer panel in two colours"));
    // The panel is red exactly while Timer3 runs, and for less than 1000 ms after the last
    // "time.wav".
    STORM_CHECK(red == m.Timer3->Enabled(), QStringLiteral("panel red: %1, Timer3 on: %2").arg(red).arg(m.Timer3->Enabled()));
    if (red)
        STORM_CHECK(m_lastSound >= 0 && now < m_lastSound + 1000, QStringLiteral("red since the flash start at %1").arg(m_lastSound));
}

// The offscreen platform cannot raise windows and says so at every Show(); a storm shows
// windows tens of thousands of times.
QtMessageHandler g_previousHandler = nullptr;

void dropRaiseNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only this one notice is dropped; every other message goes on to the handler that was
    // installed before.
    if (message == QLatin1String("This plugin does not support raise()"))
        return;
    g_previousHandler(type, context, message);
}

quint64 seedFromEnvironment(bool *ok)
{
    // ok stays true for an empty value or "random". Only a failed number parse sets it false.
    const QByteArray env = qgetenv("VELMORA_STORM_SEED").trimmed();
    *ok = true;
    if (env.isEmpty())
        return kDefaultSeed;
    if (env == "random")
        return quint64(QDateTime::currentMSecsSinceEpoch()) ^ (quint64(std::random_device{}()) << 20);
    return env.toULongLong(ok);
}

} // namespace

class StormTest : public QObject {
    Q_OBJECT
private slots:
    void storm();
};

void StormTest::storm()
{
    bool seedOk = false;
    const quint64 seed = seedFromEnvironment(&seedOk);
    QVERIFY2(seedOk, "VELMORA_STORM_SEED must be a number or \"random\"");
    bool stepsOk = true;
    const QByteArray stepsEnv = qgetenv("VELMORA_STORM_STEPS").trimmed();
    // An empty value uses the default. A value that is not a number clears stepsOk, and zero or a
    // negative number also fails the check below.
    const int steps = stepsEnv.isEmpty() ? kDefaultSteps : stepsEnv.toInt(&stepsOk);
    QVERIFY2(stepsOk && steps > 0, "VELMORA_STORM_STEPS must be a positive number");
    qInfo("storm seed %llu, %d steps", seed, steps);

    QElapsedTimer wall;
    wall.start();
    Storm s(seed);
    // The handler is installed only for the storm, and the previous one is kept so dropRaiseNotice
    // can pass other messages on.
    g_previousHandler = qInstallMessageHandler(dropRaiseNotice);
    // Stops at the first failure, since the storm's account is no longer reliable after it.
    for (int n = 1; n <= steps && s.failure.isEmpty(); ++n)
        s.step(n);
    // Restored before QVERIFY2, which returns from the test on failure.
    qInstallMessageHandler(g_previousHandler);
    QVERIFY2(s.failure.isEmpty(), qPrintable(s.failure));

    const auto &st = s.stats;
    // The summary shows how much of the program this seed reached. It reports restarts as runs −
    // 1, the first run not counting as one.
    qInfo("storm seed %llu: %d steps in %lld ms, %d runs (%d restarts); %d shuffles, %d reveals (%d timer cards), "
          "%d end-of-deck clicks, %d Start Timer, %d countdowns stopped by a click, %d beeps, %d sounds; "
          "About opened %d times (%d of them flown to the wrap), Suggestion Cards %d times (%d full cycles, %d shuffles), intro recalled %d times, "
          "instructions opened %d times; %d message boxes (%d with time passing), %d close requests",
          seed, steps, qint64(wall.elapsed()), st.runs, st.runs - 1, st.shuffles, st.reveals, st.timerCards, st.endOfDeck,
          st.startTimer, st.stoppedCountdowns, st.beeps, st.sounds, st.aboutOpenings, st.aboutWraps, st.sugOpenings,
          st.sugCycles, st.sugShuffles, st.introRecalls, st.instrOpenings, st.msgBoxes, st.nestedTime, st.closes);
}

QTEST_MAIN(StormTest)
#include "tst_storm.moc"
