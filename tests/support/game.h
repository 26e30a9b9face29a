#pragma once
// Shortcuts for driving a game on the game window: deal a chosen order through the scripted
// random source, click the card pile, read the deal order back.

#include "fakes.h"

#include <QList>

namespace testing {

// A generator number that draws `card` (1 to 10): the middle of its tenth of [0, 1).
double numberFor(int card);

// Queues the numbers that make the next shuffle deal `cards` in this order (deal position 1
// first). Cards already dealt may be listed again to force redraws.
void scriptDraws(Harness &h, const QList<int> &cards);

// Shuffle Cards with `order` scripted.
void shuffle(Harness &h, const QList<int> &order);

// Start-up, hand-over, then a shuffle dealing `order`.
void startGame(Harness &h, const QList<int> &order);

// A left click on the card pile, as the user makes it.
void clickPile(Harness &h, int times = 1);

// d1 to d10.
QList<int> dealOrder(const velmora::Mainfrm &m);

// The captions of the timer panel as m:ss.
QString panelTime(const velmora::Mainfrm &m);

} // namespace testing
