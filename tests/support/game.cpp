/*
 * Helpers that drive the game window in tests: they turn wanted cards into scripted random
 * numbers, press the game window's Command1 to shuffle, click the pile, and read back the deal and
 * the timer captions.
 */
#include "game.h"

#include <QTest>

namespace testing {

double numberFor(int card)
{
    // Card 1 gives 0.05, and card 7 gives 0.6 + 0.05 = 0.65, well clear of either edge of its
    // tenth.
    return (card - 1) / 10.0 + 0.05;
}

void scriptDraws(Harness &h, const QList<int> &cards)
{
    for (int c : cards)
        h.random.script.push_back(numberFor(c));
}

void shuffle(Harness &h, const QList<int> &order)
{
    scriptDraws(h, order);
    h.p().Mainfrm().Command1->click();
}

void startGame(Harness &h, const QList<int> &order)
{
    h.startAndHandOver();
    shuffle(h, order);
}

void clickPile(Harness &h, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(h.p().Mainfrm().Image1, Qt::LeftButton);
}

QList<int> dealOrder(const velmora::Mainfrm &m)
{
    QList<int> order;
    for (int k = 1; k <= 10; ++k)
        order.append(m.d[k]);
    return order;
}

QString panelTime(const velmora::Mainfrm &m)
{
    return m.Label2->Caption() + QLatin1Char(':') + m.Label3->Caption();
}

} // namespace testing
