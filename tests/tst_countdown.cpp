// The countdown of the timer cards: what the panel shows tick by tick, the beep one tick after
// 0:00, the red flash with "time.wav", and how clicks, shuffles, Start Timer and Exit meet a
// countdown or a flash under way.

#include "fakes.h"
#include "game.h"

#include <QRegularExpression>
#include <QTest>

using testing::Harness;

namespace {

// Deals `card` first and the other timer cards next, so a click mid-countdown shows card 6.
QList<int> orderStartingWith(int card)
{
    // The fixed tail lists 6 and 10 right after the first card, then the rest; the first card is
    // skipped in the tail so each card appears once, e.g. 7 gives 7,6,10,1,2,3,4,5,8,9 and 1 gives
    // 1,6,10,7,2,3,4,5,8,9.
    QList<int> order{card};
    for (int c : {6, 10, 7, 1, 2, 3, 4, 5, 8, 9})
        if (c != card)
            order.append(c);
    return order;
}

// Start-up, a shuffle that deals `card` first, and the click that reveals it.
void revealCard(Harness &h, int card)
{
    testing::startGame(h, orderStartingWith(card));
    testing::clickPile(h);
}

// Turns absolute fake-clock times into offsets from the Start Timer press, so expected lists can
// be written as plain numbers: {t0 + 31000} becomes {31000}, and an empty list stays empty.
QList<qint64> since(const QList<qint64> &times, qint64 t0)
{
    QList<qint64> rel;
    for (qint64 t : times)
        rel.append(t - t0);
    return rel;
}

// The panel counts as one colour only when both digit labels and the frame behind them agree.
void verifyPanelColour(const velmora::Mainfrm &m, quint32 colour)
{
    QCOMPARE(m.Label3->BackColor(), colour);
    QCOMPARE(m.Label2->BackColor(), colour);
    QCOMPARE(m.Frame1->BackColor(), colour);
}

// Stored as int in the data rows of interruptions and switched on there.
enum Action { PileClick, Shuffle, Exit, HideWindow };

} // namespace

class CountdownTest : public QObject {
    Q_OBJECT
private slots:
    void course_data();
    void course();
    void endTimings_data();
    void endTimings();
    void displayFormat_data();
    void displayFormat();
    void interruptions_data();
    void interruptions();
    void startAgain_data();
    void startAgain();
};

void CountdownTest::course_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("tick"); // -1: revealed, 0: right after Start Timer, k: k seconds later
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("Min");
    QTest::addColumn<int>("sec");
    QTest::addColumn<bool>("running");
    // Min and sec are the form's own counters, not the shown text: once counting, they run one
    // second ahead of the panel (0:30 shown with sec 29), and after 0:00 they go to -1:59, then
    // -1:58, and stay there.
    struct Row {
        int tick;
        const char *panel;
        int Min, sec;
    };
    const Row card7[] = {{-1, "0:30", 0, 30}, {0, "0:30", 0, 29}, {1, "0:29", 0, 28}, {9, "0:21", 0, 20},
                         {21, "0:09", 0, 8},  {29, "0:01", 0, 0}, {30, "0:00", -1, 59}, {31, "0:00", -1, 58},
                         {40, "0:00", -1, 58}};
    // running is true from the press through the 0:00 tick (30) and false from tick 31 on, when
    // the beep stops the timer; tick -1 was never started.
    for (const Row &r : card7)
        QTest::addRow("card 7, tick %d", r.tick) << 7 << r.tick << QString::fromLatin1(r.panel) << r.Min << r.sec
                                                 << (r.tick >= 0 && r.tick < 31);
    // Cards 6 and 10 share one table: the 3:00 preset already holds 2:59 in the counters, and 0:00
    // is reached at tick 179, so the timer runs until tick 180.
    const Row card6[] = {{-1, "3:00", 2, 59},  {0, "2:59", 2, 58},  {1, "2:58", 2, 57},   {58, "2:01", 2, 0},
                         {59, "2:00", 1, 59},  {60, "1:59", 1, 58}, {119, "1:00", 0, 59}, {120, "0:59", 0, 58},
                         {170, "0:09", 0, 8},  {178, "0:01", 0, 0}, {179, "0:00", -1, 59}, {180, "0:00", -1, 58}};
    for (int card : {6, 10})
        for (const Row &r : card6)
            QTest::addRow("card %d, tick %d", card, r.tick)
                << card << r.tick << QString::fromLatin1(r.panel) << r.Min << r.sec << (r.tick >= 0 && r.tick < 180);
}

void CountdownTest::course()
{
    QFETCH(int, card);
    QFETCH(int, tick);
    QFETCH(QString, panel);
    QFETCH(int, Min);
    QFETCH(int, sec);
    QFETCH(bool, running);
    Harness h;
    revealCard(h, card);
    auto &m = h.p().Mainfrm();
    // Tick -1 checks the revealed card without pressing Start Timer; tick 0 presses it but lets no
    // time pass.
    if (tick >= 0) {
        m.Command3->click();
        h.advance(tick * 1000);
    }
    QCOMPARE(testing::panelTime(m), panel);
    QCOMPARE(int(m.Min), Min);
    QCOMPARE(int(m.sec), sec);
    QCOMPARE(m.Timer1->Enabled(), running);
}

void CountdownTest::endTimings_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("beepAt");
    // Card 7 shows 0:00 after 30 s and beeps on the next tick at 31 s; cards 6 and 10 show 0:00
    // after 179 s and beep at 180 s.
    QTest::newRow("card 7") << 7 << 31000;
    QTest::newRow("card 6") << 6 << 180000;
    QTest::newRow("card 10") << 10 << 180000;
}

// The beep one tick after 0:00, red 100 ms later with the sound, grey one second after that.
void CountdownTest::endTimings()
{
    QFETCH(int, card);
    QFETCH(int, beepAt);
    Harness h;
    revealCard(h, card);
    auto &m = h.p().Mainfrm();
    const qint64 t0 = h.clock.now();
    m.Command3->click();

    // Stopping one millisecond short proves the beep is not early, and the next step proves it
    // comes at exactly beepAt.
    h.clock.advanceTo(t0 + beepAt - 1);
    QVERIFY(h.beep.times.isEmpty());
    QVERIFY(m.Timer1->Enabled());
    h.clock.advanceTo(t0 + beepAt);
    QCOMPARE(since(h.beep.times, t0), QList<qint64>{beepAt});
    QVERIFY(!m.Timer1->Enabled());
    QCOMPARE(testing::panelTime(m), QStringLiteral("0:00"));
    h.clock.advanceTo(t0 + beepAt + 99);
    verifyPanelColour(m, forms::colors::LightGrey);
    QVERIFY(h.sound.names.isEmpty());
    h.clock.advanceTo(t0 + beepAt + 100);
    verifyPanelColour(m, forms::colors::Red);
    QCOMPARE(h.sound.names, QStringList{QStringLiteral("time.wav")});
    QCOMPARE(since(h.sound.times, t0), QList<qint64>{beepAt + 100});
    // While the panel is red, the Start Timer button keeps the same button colour as Command1.
    QCOMPARE(m.Command3->palette().color(QPalette::Button), m.Command1->palette().color(QPalette::Button));
    h.clock.advanceTo(t0 + beepAt + 1099);
    verifyPanelColour(m, forms::colors::Red);
    h.clock.advanceTo(t0 + beepAt + 1100);
    verifyPanelColour(m, forms::colors::LightGrey);
    // After the grey returns, no timer is left armed on the fake clock, so nothing further can
    // fire.
    QCOMPARE(h.clock.armedCount(), 0);

    // Ten more minutes bring no second beep or sound, and the panel stays at 0:00.
    h.advance(600000);
    QCOMPARE(h.beep.times.size(), 1);
    QCOMPARE(h.sound.names.size(), 1);
    QCOMPARE(testing::panelTime(m), QStringLiteral("0:00"));
}

void CountdownTest::displayFormat_data()
{
    QTest::addColumn<int>("card");
    // The start value is what the panel shows right after the press: 0:30 for card 7 and 2:59 for
    // card 6, so tick 0 gives 30 and 179.
    QTest::addColumn<int>("startSeconds");
    QTest::newRow("card 7") << 7 << 30;
    QTest::newRow("card 6") << 6 << 179;
}

// Tick by tick: seconds in two digits, minutes without a leading zero, one second less each
// tick down to 0:00, which then stays.
void CountdownTest::displayFormat()
{
    QFETCH(int, card);
    QFETCH(int, startSeconds);
    // Minutes are either "0" or a number without a leading zero; seconds run from 00 to 59.
    const QRegularExpression minutes(QStringLiteral("^(0|[1-9][0-9]*)$"));
    const QRegularExpression seconds(QStringLiteral("^[0-5][0-9]$"));
    Harness h;
    revealCard(h, card);
    auto &m = h.p().Mainfrm();
    m.Command3->click();
    // Three ticks past the end check that 0:00 holds. For card 7, tick 33 expects max(0, 30 - 33)
    // = 0.
    for (int tick = 0; tick <= startSeconds + 3; ++tick) {
        if (tick > 0)
            h.advance(1000);
        const QString mm = m.Label2->Caption();
        const QString ss = m.Label3->Caption();
        QVERIFY2(minutes.match(mm).hasMatch() && seconds.match(ss).hasMatch(), qPrintable(mm + ':' + ss));
        QCOMPARE(mm.toInt() * 60 + ss.toInt(), std::max(0, startSeconds - tick));
    }
}

void CountdownTest::interruptions_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("at"); // ms after the press of Start Timer on card 7
    QTest::addColumn<QList<qint64>>("beeps");
    QTest::addColumn<QList<qint64>>("sounds");
    QTest::addColumn<bool>("flash");
    // The expected times are offsets from the press: the beep at 31000 and the sound 100 ms later
    // at 31100.
    const QList<qint64> none;
    const QList<qint64> beep{31000};
    const QList<qint64> sound{31100};
    QTest::newRow("pile click mid-countdown") << int(PileClick) << 10000 << none << none << false;
    QTest::newRow("pile click 1 ms before the beep") << int(PileClick) << 30999 << none << none << false;
    QTest::newRow("pile click after the beep") << int(PileClick) << 31000 << beep << sound << true;
    QTest::newRow("pile click during the red") << int(PileClick) << 31500 << beep << sound << true;
    // A shuffle or a hidden window leaves the countdown running, so the beep and the flash still
    // come.
    QTest::newRow("shuffle mid-countdown") << int(Shuffle) << 10000 << beep << sound << true;
    QTest::newRow("shuffle between beep and red") << int(Shuffle) << 31050 << beep << sound << true;
    QTest::newRow("shuffle during the red") << int(Shuffle) << 31500 << beep << sound << true;
    QTest::newRow("window hidden mid-countdown") << int(HideWindow) << 10000 << beep << sound << true;
    QTest::newRow("exit mid-countdown") << int(Exit) << 10000 << none << none << false;
    // Exit at 31050 falls after the beep but before the sound at 31100, so only the beep is heard.
    // Once the window is gone, flash is false and no colour is checked.
    QTest::newRow("exit between beep and red") << int(Exit) << 31050 << beep << none << false;
    QTest::newRow("exit during the red") << int(Exit) << 31500 << beep << sound << false;
}

// Only a click on the pile (or the end of the window) stops a countdown; nothing but the window's
// end stops a flash that is due or under way.
void CountdownTest::interruptions()
{
    QFETCH(int, action);
    QFETCH(int, at);
    QFETCH(QList<qint64>, beeps);
    QFETCH(QList<qint64>, sounds);
    QFETCH(bool, flash);
    Harness h;
    revealCard(h, 7);
    auto &m = h.p().Mainfrm();
    const qint64 t0 = h.clock.now();
    m.Command3->click();
    h.clock.advanceTo(t0 + at);

    switch (action) {
    case PileClick:
        // The pile click reveals card 6 from orderStartingWith(7) and shows its panel at once.
        testing::clickPile(h);
        // The next card is card 6: its panel is back at once with its preset, not counting.
        QVERIFY(m.Frame1->isVisible());
        QCOMPARE(testing::panelTime(m), QStringLiteral("3:00"));
        QCOMPARE(m.Min, 2);
        QCOMPARE(m.sec, 59);
        QVERIFY(!m.Timer1->Enabled());
        break;
    case Shuffle:
        testing::shuffle(h, orderStartingWith(1));
        QVERIFY(!m.Frame1->isVisible());
        break;
    case Exit:
        m.Command2->click();
        // Exit unloads the window through deferred deletion; flushing it makes isLoaded() false
        // before the checks that follow.
        testing::flushDeferredDeletes();
        QVERIFY(!m.isLoaded());
        break;
    case HideWindow:
        m.Hide();
        break;
    }

    // These are the edges of the red span: the last millisecond before it, its first, its last,
    // and the first after. Points earlier than the action are skipped because the clock only moves
    // forward.
    for (qint64 checkpoint : {31099, 31100, 32099, 32100}) {
        if (checkpoint < at)
            continue;
        h.clock.advanceTo(t0 + checkpoint);
        if (!m.isLoaded())
            continue;
        // Red is expected only when the row expects a flash and the checkpoint lies in [31100,
        // 32100).
        const bool red = flash && checkpoint >= 31100 && checkpoint < 32100;
        verifyPanelColour(m, red ? forms::colors::Red : forms::colors::LightGrey);
    }
    // Running far past every due time collects all beeps and sounds before comparing them.
    h.clock.advanceTo(t0 + 400000);
    QCOMPARE(since(h.beep.times, t0), beeps);
    QCOMPARE(since(h.sound.times, t0), sounds);
    if (m.isLoaded()) {
        verifyPanelColour(m, forms::colors::LightGrey);
        QCOMPARE(h.clock.armedCount(), 0);
    }
}

void CountdownTest::startAgain_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("at"); // ms after the first press; on a tick boundary
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QList<qint64>>("beeps");
    // A restart beeps a full countdown after the second press: card 7 pressed again at 10000 beeps
    // at 10000 + 31000 = 41000. In the red at 31500, the first beep at 31000 has already happened
    // and a second follows at 62500. Card 10 at 100000 beeps at 280000.
    QTest::newRow("card 7, mid-countdown") << 7 << 10000 << QStringLiteral("0:30") << QList<qint64>{41000};
    QTest::newRow("card 7, at 0:00") << 7 << 30000 << QStringLiteral("0:30") << QList<qint64>{61000};
    QTest::newRow("card 7, during the red") << 7 << 31500 << QStringLiteral("0:30") << QList<qint64>{31000, 62500};
    QTest::newRow("card 7, after the end") << 7 << 40000 << QStringLiteral("0:30") << QList<qint64>{31000, 71000};
    QTest::newRow("card 10, mid-countdown") << 10 << 100000 << QStringLiteral("2:59") << QList<qint64>{280000};
}

// A further press of Start Timer starts over from the card's starting value; a flash under way
// still ends on time.
void CountdownTest::startAgain()
{
    QFETCH(int, card);
    QFETCH(int, at);
    QFETCH(QString, panel);
    QFETCH(QList<qint64>, beeps);
    Harness h;
    revealCard(h, card);
    auto &m = h.p().Mainfrm();
    const qint64 t0 = h.clock.now();
    m.Command3->click();
    h.clock.advanceTo(t0 + at);
    m.Command3->click();
    QCOMPARE(testing::panelTime(m), panel);
    QVERIFY(m.Timer1->Enabled());
    // Only the during-the-red row lands inside (31100, 32100). There the red stays after the
    // restart and still turns grey at 32100.
    if (at > 31100 && at < 32100) {
        verifyPanelColour(m, forms::colors::Red);
        h.clock.advanceTo(t0 + 32100);
        verifyPanelColour(m, forms::colors::LightGrey);
    }
    h.clock.advanceTo(t0 + 400000);
    QCOMPARE(since(h.beep.times, t0), beeps);
    // Each expected beep is followed by time.wav 100 ms later, so the sound list is derived from
    // the beep list.
    QList<qint64> sounds;
    for (qint64 b : beeps)
        sounds.append(b + 100);
    QCOMPARE(since(h.sound.times, t0), sounds);
}

// Creates the application and runs every private slot, each once per row of its _data function.
QTEST_MAIN(CountdownTest)
#include "tst_countdown.moc"
