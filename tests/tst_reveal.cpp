// The card pile: the prompt before the first shuffle, one card per click in deal order with its
// exact text, the timer panel with its preset on the three timer cards, and the end of the deck.

#include "fakes.h"
#include "game.h"

#include <QSet>
#include <QTest>
#include <optional>

using testing::Harness;

namespace {

// Index 0 stays empty so that card numbers 1 to 10 index the texts directly; verifyShown reads it
// only for c in 1..10, so entry 0 is never compared.
const QString kCards[11] = {
    QString(),
    QStringLiteral("Sit facing one another. Hold hands. Tell your partner five things that you most admire about him/her."),
    QStringLiteral("Sit facing one another. Hold hands. Tell your partner what you think is his/her sexiest feature."),
    QStringLiteral("(This involves both partners). Sit facing one another. Place your hand over your partner's heart. "
                   "Close your eyes, and breathe slowly, until your breathing matches that of your partner. Remove "
                   "your hands, and open your eyes (keep your eyes focused on your partner). Continue breathing in "
                   "unison for a few minutes longer."),
    QStringLiteral("Starting at the forehead, and working down, gently kiss your partner, until he/she tells you to stop."),
    QStringLiteral("Sit facing one another. Tell your partner what the sexiest thing was that he/she did for you."),
    QStringLiteral("Stand facing one another. Using only your finger tips, gently move your fingers over your partner's "
                   "body, lingering at your partners most pleasurable area(s). (Do this for at least 3 minutes)."),
    QStringLiteral("Gently kiss your partner's lips for 30 seconds."),
    QStringLiteral("Stand. Hold one another. Say to each other, \"I love you\" several times."),
    QStringLiteral("While kissing your partner's ear, whisper what he/she does that turns you on the most."),
    QStringLiteral("Stand. Hold one another. Close your eyes and slowly move to the rhythm of your partner. (Do this "
                   "for at least 3 minutes)."),
};

// A timer card's preset as two pairs: the captions the timer panel shows, and the countdown values
// the window stores. The two pairs need not agree, so each is checked on its own.
struct Preset {
    QString minutes, seconds;
    int Min, sec;
};

// The timer panel's captions and the countdown values that revealing card c sets.
std::optional<Preset> presetOf(int c)
{
    // Card 7: caption 0:30 and a countdown of 0 minutes 30 seconds, so both pairs agree.
    if (c == 7)
        return Preset{QStringLiteral("0"), QStringLiteral("30"), 0, 30};
    // Cards 6 and 10: the panel reads 3:00 while the stored countdown is 2 minutes 59 seconds.
    if (c == 6 || c == 10)
        return Preset{QStringLiteral("3"), QStringLiteral("00"), 2, 59};
    // Every other value, including 0 and 11, has no preset, so verifyShown and revealStep treat it
    // as no timer panel.
    return std::nullopt;
}

// Exactly one of: nothing, card c on the card panel (with the timer panel for a timer card),
// or the end-of-deck panel (c = 11).
void verifyShown(const velmora::Mainfrm &m, int c)
{
    // c = 0 means nothing revealed; the card picture and Label1 show both for a card and for the
    // end of the deck, whose text also goes in Label1.
    const bool card = c >= 1 && c <= 10;
    const bool end = c == 11;
    const bool timer = card && presetOf(c).has_value();
    QCOMPARE(m.Image2->isVisible(), card || end);
    QCOMPARE(m.Label1->isVisible(), card || end);
    QCOMPARE(m.lblEndGame->isVisible(), end);
    QCOMPARE(m.Frame1->isVisible(), timer);
    QCOMPARE(m.Label2->isVisible(), timer);
    QCOMPARE(m.Label3->isVisible(), timer);
    QCOMPARE(m.Command3->isVisible(), timer);
    if (card)
        QCOMPARE(m.Label1->Caption(), kCards[c]);
    // The end text must be non-empty as well as equal to str[11]; otherwise two empty strings
    // would pass the comparison.
    if (end) {
        QVERIFY(!m.Label1->Caption().isEmpty());
        QCOMPARE(m.Label1->Caption(), m.str[11]);
    }
    if (timer) {
        const Preset p = *presetOf(c);
        QCOMPARE(m.Label2->Caption(), p.minutes);
        QCOMPARE(m.Label3->Caption(), p.seconds);
        QCOMPARE(int(m.Min), p.Min);
        QCOMPARE(int(m.sec), p.sec);
    }
}

} // namespace

// Drives the pile through a Harness whose fakes count message boxes, generator draws, beeps,
// sounds and armed timers. Each slot starts from a fresh Harness.
class RevealTest : public QObject {
    Q_OBJECT
private slots:
    void promptBeforeFirstShuffle();
    void revealStep_data();
    void revealStep();
    void wholeDeck_data();
    void wholeDeck();
    void endOfDeckStopsCountdownSilently();
};

// Before any shuffle every click asks for one, and nothing else changes.
void RevealTest::promptBeforeFirstShuffle()
{
    Harness h;
    h.startAndHandOver();
    auto &m = h.p().Mainfrm();
    const QString prompt = QStringLiteral("Click on the \"Shuffle Cards\" button to shuffle the cards.            ")
                           + QChar(13) + QStringLiteral("Then click on the card pile to reveal the cards.");
    // Checks that the literal keeps its run of twelve trailing spaces before the carriage return,
    // because the comparison below needs the message text character for character.
    QVERIFY(prompt.section(QChar(13), 0, 0).endsWith(QStringLiteral("cards.") + QString(12, QLatin1Char(' '))));
    // Each click appends exactly one message, so after click k the fake holds k calls.
    for (int click = 1; click <= 3; ++click) {
        testing::clickPile(h);
        QCOMPARE(h.msgbox.calls.size(), click);
        QCOMPARE(h.msgbox.calls.last().prompt, prompt);
        QCOMPARE(h.msgbox.calls.last().style, 48);
        QCOMPARE(h.msgbox.calls.last().title, QStringLiteral("To Start the Game"));
        verifyShown(m, 0);
        QCOMPARE(m.num, 0);
        QCOMPARE(m.Label1->Caption(), QString());
        QVERIFY(m.Image1->isVisible());
    }
    // Without a shuffle, clicks never start Timer1 and never touch the generator.
    QVERIFY(!m.Timer1->Enabled());
    QCOMPARE(h.random.draws, 0);
}

// num runs ahead of the deal position. Right after a shuffle num is 0, and the first click shows
// position 1 and sets num to 2. From then on, num n shows position n and becomes n + 1. Example
// with this order: num 0 shows card 3, then num 2; num 2 shows card 7, then num 3.
void RevealTest::revealStep_data()
{
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<int>("clicksBefore");
    QTest::addColumn<int>("numBefore");
    QTest::addColumn<int>("shown"); // card number, or 11 for the end-of-deck panel
    QTest::addColumn<int>("numAfter");
    const QList<int> order{3, 7, 1, 6, 2, 8, 4, 9, 5, 10};
    QTest::newRow("num 0: position 1") << order << 0 << 0 << 3 << 2;
    QTest::newRow("num 2: position 2, timer card 7") << order << 1 << 2 << 7 << 3;
    QTest::newRow("num 3: position 3, after a timer card") << order << 2 << 3 << 1 << 4;
    QTest::newRow("num 4: position 4, timer card 6") << order << 3 << 4 << 6 << 5;
    QTest::newRow("num 9: position 9") << order << 8 << 9 << 5 << 10;
    QTest::newRow("num 10: position 10, timer card 10") << order << 9 << 10 << 10 << 11;
    // From num 11 every click shows the end panel and leaves num at 11.
    QTest::newRow("num 11: end of deck") << order << 10 << 11 << 11 << 11;
    QTest::newRow("num 11 again: unchanged") << order << 11 << 11 << 11 << 11;
    // Here card 7 sits at position 10, so the end click has to replace a timer panel.
    QTest::newRow("num 11 from a timer card at position 10") << QList<int>{1, 2, 3, 4, 5, 6, 8, 9, 10, 7} << 10 << 11
                                                            << 11 << 11;
}

void RevealTest::revealStep()
{
    QFETCH(QList<int>, order);
    QFETCH(int, clicksBefore);
    QFETCH(int, numBefore);
    QFETCH(int, shown);
    QFETCH(int, numAfter);
    Harness h;
    testing::startGame(h, order);
    auto &m = h.p().Mainfrm();
    // clicksBefore clicks after the shuffle bring num to numBefore, for example 8 clicks give num
    // 9.
    testing::clickPile(h, clicksBefore);
    QCOMPARE(m.num, numBefore);

    testing::clickPile(h);
    QCOMPARE(m.num, numAfter);
    verifyShown(m, shown);
    // After a shuffle each control of the timer panel has its own flag set or cleared.
    const bool timer = presetOf(shown).has_value();
    QCOMPARE(m.Label2->Visible(), timer);
    QCOMPARE(m.Label3->Visible(), timer);
    QCOMPARE(m.Command3->Visible(), timer);
    QVERIFY(m.Image1->isVisible());
    // A reveal alone never enables Timer1; only Command3 starts the countdown.
    QVERIFY(!m.Timer1->Enabled());
    QVERIFY(h.msgbox.calls.isEmpty());
}

void RevealTest::wholeDeck_data()
{
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("ascending") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("descending") << QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    // Puts the three timer cards 6, 7 and 10 at positions 1 to 3 in a row.
    QTest::newRow("timer cards in a row") << QList<int>{6, 7, 10, 1, 2, 3, 4, 5, 8, 9};
}

// Ten clicks show the ten cards in deal order, each once; the eleventh shows the end of the
// deck and the twelfth changes nothing at all.
void RevealTest::wholeDeck()
{
    QFETCH(QList<int>, order);
    Harness h;
    testing::startGame(h, order);
    auto &m = h.p().Mainfrm();
    QSet<QString> texts;
    int timerCards = 0;
    for (int k = 1; k <= 10; ++k) {
        testing::clickPile(h);
        verifyShown(m, order[k - 1]);
        QCOMPARE(m.num, k + 1);
        texts.insert(m.Label1->Caption());
        timerCards += m.Frame1->isVisible();
    }
    // Ten distinct captions mean no card showed twice. Cards 6, 7 and 10 are the only cards with a
    // preset, which gives three timer cards.
    QCOMPARE(texts.size(), 10);
    QCOMPARE(timerCards, 3);

    testing::clickPile(h);
    verifyShown(m, 11);
    // Records the end state so that the twelfth click can be shown to change none of it.
    const QString endText = m.Label1->Caption();
    const QString endLabel = m.lblEndGame->Caption();
    const QString time = testing::panelTime(m);
    const auto Min = m.Min, sec = m.sec;
    QVERIFY(!endLabel.isEmpty());

    testing::clickPile(h);
    verifyShown(m, 11);
    QCOMPARE(m.num, 11);
    QCOMPARE(m.Label1->Caption(), endText);
    QCOMPARE(m.lblEndGame->Caption(), endLabel);
    QCOMPARE(testing::panelTime(m), time);
    QCOMPARE(m.Min, Min);
    QCOMPARE(m.sec, sec);
    QVERIFY(h.msgbox.calls.isEmpty());
    // All ten draws come from the one shuffle; the reveals draw nothing.
    QCOMPARE(h.random.draws, 10);
}

// The click that ends the deck also stops a countdown on the tenth card, without a sound.
void RevealTest::endOfDeckStopsCountdownSilently()
{
    Harness h;
    testing::startGame(h, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    auto &m = h.p().Mainfrm();
    // After ten clicks card 10, a timer card, is on show; Command3 starts its countdown.
    testing::clickPile(h, 10);
    m.Command3->click();
    h.advance(100000);
    testing::clickPile(h);
    verifyShown(m, 11);
    // The later advance gives a still-running countdown the time to finish. No beep, no sound and
    // no armed clock show that the end click stopped it.
    h.advance(200000);
    QVERIFY(h.beep.times.isEmpty());
    QVERIFY(h.sound.names.isEmpty());
    // The timer panel's background is back to light grey.
    QCOMPARE(m.Frame1->BackColor(), forms::colors::LightGrey);
    QCOMPARE(h.clock.armedCount(), 0);
}

QTEST_MAIN(RevealTest)
#include "tst_reveal.moc"
