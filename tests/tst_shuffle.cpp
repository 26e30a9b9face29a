// Shuffle Cards: how generator numbers become cards (bounds and redraws), one reseed per shuffle,
// what the window shows after a shuffle from every state, and that the real generator deals
// every order fairly.

#include "fakes.h"
#include "forms/qtservices.h"
#include "game.h"

#include <QTest>
#include <algorithm>
#include <cmath>

using testing::Harness;

namespace {

const QList<int> kAscending{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

bool isPermutation(QList<int> order)
{
    std::sort(order.begin(), order.end());
    return order == kAscending;
}

} // namespace

class ShuffleTest : public QObject {
    Q_OBJECT
private slots:
    void drawBounds_data();
    void drawBounds();
    void redraws_data();
    void redraws();
    void reseedsOncePerShuffle();
    void stateAfterShuffle_data();
    void stateAfterShuffle();
    void realGeneratorDealsFairly();
};

void ShuffleTest::drawBounds_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("card");
    QTest::newRow("0") << 0.0 << 1;
    QTest::newRow("0.05") << 0.05 << 1;
    QTest::newRow("0.1") << 0.1 << 2;
    QTest::newRow("0.5") << 0.5 << 6;
    QTest::newRow("0.9") << 0.9 << 10;
    QTest::newRow("largest below 1") << std::nextafter(1.0, 0.0) << 10;
}

// The number lands at deal position 1 and, in a second shuffle, at deal position 10.
void ShuffleTest::drawBounds()
{
    QFETCH(double, r);
    QFETCH(int, card);
    QList<int> others = kAscending;
    others.removeOne(card);

    Harness h;
    h.startAndHandOver();
    auto &m = h.p().Mainfrm();

    h.random.script.push_back(r);
    testing::scriptDraws(h, others);
    m.Command1->click();
    QCOMPARE(m.d[1], card);
    QCOMPARE(h.random.draws, 10);

    testing::scriptDraws(h, others);
    h.random.script.push_back(r);
    m.Command1->click();
    QCOMPARE(m.d[10], card);
    QCOMPARE(h.random.draws, 20);
    QVERIFY(isPermutation(testing::dealOrder(m)));
}

void ShuffleTest::redraws_data()
{
    QTest::addColumn<QList<int>>("drawn"); // card of every generator number, in draw order
    QTest::addColumn<QList<int>>("dealt");
    QTest::newRow("no repeat") << kAscending << kAscending;
    QTest::newRow("position 2 repeats position 1 twice")
        << QList<int>{3, 3, 3, 5, 1, 2, 4, 6, 7, 8, 9, 10} << QList<int>{3, 5, 1, 2, 4, 6, 7, 8, 9, 10};
    QTest::newRow("redraw hits another earlier position")
        << QList<int>{4, 7, 4, 7, 4, 1, 2, 3, 5, 6, 8, 9, 10} << QList<int>{4, 7, 1, 2, 3, 5, 6, 8, 9, 10};
    QTest::newRow("position 10 repeats position 1")
        << QList<int>{10, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9} << QList<int>{10, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("position 10 tries every dealt card")
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 10} << kAscending;
}

// A repeated card is drawn again with a fresh number until it is new; nothing more is drawn.
void ShuffleTest::redraws()
{
    QFETCH(QList<int>, drawn);
    QFETCH(QList<int>, dealt);
    Harness h;
    h.startAndHandOver();
    testing::scriptDraws(h, drawn);
    h.p().Mainfrm().Command1->click();
    QCOMPARE(testing::dealOrder(h.p().Mainfrm()), dealt);
    QCOMPARE(h.random.draws, drawn.size());
    QVERIFY(h.random.script.empty());
}

// Each shuffle reseeds once; the reveal neither reseeds nor draws.
void ShuffleTest::reseedsOncePerShuffle()
{
    Harness h;
    h.startAndHandOver();
    QCOMPARE(h.random.reseeds, 0);
    QCOMPARE(h.random.draws, 0);
    for (int round = 1; round <= 3; ++round) {
        testing::shuffle(h, kAscending);
        QCOMPARE(h.random.reseeds, round);
        QCOMPARE(h.random.draws, 10 * round);
        testing::clickPile(h, 12);
        QCOMPARE(h.random.reseeds, round);
        QCOMPARE(h.random.draws, 10 * round);
    }
}

void ShuffleTest::stateAfterShuffle_data()
{
    QTest::addColumn<bool>("shuffledBefore");
    QTest::addColumn<QList<int>>("firstOrder");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("startTimer");
    const QList<int> ordinaryFirst{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const QList<int> timerFirst{7, 1, 2, 3, 4, 5, 6, 8, 9, 10};
    QTest::newRow("before the first game") << false << QList<int>{} << 0 << false;
    QTest::newRow("shuffled, nothing revealed") << true << ordinaryFirst << 0 << false;
    QTest::newRow("ordinary card on show") << true << ordinaryFirst << 1 << false;
    QTest::newRow("timer card on show") << true << timerFirst << 1 << false;
    QTest::newRow("timer card counting down") << true << timerFirst << 1 << true;
    QTest::newRow("tenth card on show") << true << ordinaryFirst << 10 << false;
    QTest::newRow("end of deck") << true << ordinaryFirst << 11 << false;
}

// Whatever was on show, a shuffle leaves only the pile and the two buttons, a fresh deal order
// and num 0; it keeps the countdown values, the texts and the timer. The next click deals
// position 1 of the new order.
void ShuffleTest::stateAfterShuffle()
{
    QFETCH(bool, shuffledBefore);
    QFETCH(QList<int>, firstOrder);
    QFETCH(int, clicks);
    QFETCH(bool, startTimer);
    Harness h;
    h.startAndHandOver();
    auto &m = h.p().Mainfrm();
    if (shuffledBefore)
        testing::shuffle(h, firstOrder);
    testing::clickPile(h, clicks);
    if (startTimer) {
        m.Command3->click();
        h.advance(5000);
    }
    const auto minBefore = m.Min;
    const auto secBefore = m.sec;
    const QString timeBefore = testing::panelTime(m);
    const auto strBefore = m.str;
    const bool timer1Before = m.Timer1->Enabled();
    const auto messagesBefore = h.msgbox.calls.size();

    const QList<int> newOrder{4, 9, 2, 10, 7, 1, 8, 3, 6, 5};
    testing::shuffle(h, newOrder);

    const std::pair<const char *, QWidget *> hidden[] = {
        {"lblEndGame", m.lblEndGame}, {"Image2", m.Image2}, {"Label1", m.Label1},  {"Label2", m.Label2},
        {"Label3", m.Label3},         {"Command3", m.Command3}, {"Frame1", m.Frame1}};
    for (const auto &[name, w] : hidden)
        QVERIFY2(w->isHidden(), name);
    for (QWidget *shown : {static_cast<QWidget *>(m.Image1), static_cast<QWidget *>(m.Command1),
                           static_cast<QWidget *>(m.Command2)})
        QVERIFY(shown->isVisible());
    QCOMPARE(m.Label1->Caption(), QString());
    QCOMPARE(m.num, 0);
    QCOMPARE(testing::dealOrder(m), newOrder);
    QCOMPARE(m.Min, minBefore);
    QCOMPARE(m.sec, secBefore);
    QCOMPARE(testing::panelTime(m), timeBefore);
    QVERIFY(m.str == strBefore);
    QCOMPARE(m.Timer1->Enabled(), timer1Before);
    QCOMPARE(h.msgbox.calls.size(), messagesBefore);

    testing::clickPile(h);
    QCOMPARE(m.num, 2);
    QCOMPARE(m.Label1->Caption(), m.str[4]);
    QVERIFY(m.Image2->isVisible());
    QVERIFY(m.lblEndGame->isHidden());
}

// With the real generator every shuffle is a permutation, and the first card is uniform.
void ShuffleTest::realGeneratorDealsFairly()
{
    forms::ClockRandom random;
    Harness h;
    h.services.random = &random;
    h.startAndHandOver();
    auto &m = h.p().Mainfrm();

    const int shuffles = 5000;
    int firstCard[11] = {};
    for (int i = 0; i < shuffles; ++i) {
        m.Command1->click();
        const QList<int> order = testing::dealOrder(m);
        QVERIFY2(isPermutation(order), qPrintable(QStringLiteral("shuffle %1").arg(i)));
        ++firstCard[order.first()];
    }
    const double expected = shuffles / 10.0;
    double chiSquare = 0;
    for (int c = 1; c <= 10; ++c)
        chiSquare += (firstCard[c] - expected) * (firstCard[c] - expected) / expected;
    // 9 degrees of freedom: above 40 happens by chance about once in 100 000 runs.
    QVERIFY2(chiSquare < 40, qPrintable(QStringLiteral("chi-square %1").arg(chiSquare)));

    for (int i = 0; i < 100000; ++i) {
        const double r = random.rnd();
        QVERIFY(r >= 0.0 && r < 1.0);
    }
}

QTEST_MAIN(ShuffleTest)
#include "tst_shuffle.moc"
