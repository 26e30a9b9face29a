// What the game window draws: the card pile where the layout puts it, the card text on the grey
// card, the end-of-deck heading clear of the label below it, and the red flash on the timer panel.

#include "assets/pictures.h"
#include "fakes.h"
#include "game.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>

using testing::Harness;

namespace {

QImage grabClient(const velmora::Mainfrm &m)
{
    return m.client()->grab().toImage();
}

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

QColor at(const QImage &img, int x, int y)
{
    return img.pixelColor(x, y).toRgb();
}

} // namespace

class GameRenderTest : public QObject {
    Q_OBJECT
private slots:
    void cardPileAtItsPlace();
    void cardTextOnGreyCard();
    void endOfDeckHeadingClearOfLabel();
    void timerPanelFlashesRed();
};

// 900, 300 twips: the pile's picture starts at pixel 60, 20 of the client area.
void GameRenderTest::cardPileAtItsPlace()
{
    Harness h;
    h.startAndHandOver();
    const QImage img = grabClient(h.p().Mainfrm());
    const QImage pile = velmora::pictures::cardPile().toImage();
    QCOMPARE(pile.size(), QSize(210, 320));
    QVERIFY(at(pile, 105, 160) != rgb(0, 0, 0));
    for (const QPoint p : {QPoint(0, 0), QPoint(105, 160), QPoint(20, 40), QPoint(190, 300), QPoint(209, 319)})
        QCOMPARE(at(img, 60 + p.x(), 20 + p.y()), pile.pixelColor(p).toRgb());
    // Black window background around it.
    QCOMPARE(at(img, 59, 180), rgb(0, 0, 0));
    QCOMPARE(at(img, 60 + 210, 180), rgb(0, 0, 0));
}

// Label1 (5295, 885, 2775 x 3255 twips: pixels 353..537 x 59..275) is grey with red text.
void GameRenderTest::cardTextOnGreyCard()
{
    Harness h;
    testing::startGame(h, {7, 1, 2, 3, 4, 5, 6, 8, 9, 10});
    testing::clickPile(h);
    const QImage img = grabClient(h.p().Mainfrm());
    QCOMPARE(at(img, 530, 268), rgb(192, 192, 192));
    QCOMPARE(at(img, 355, 270), rgb(192, 192, 192));
    int reddish = 0;
    for (int y = 59; y < 100; ++y)
        for (int x = 353; x < 538; ++x) {
            const QColor c = at(img, x, y);
            reddish += c.red() > 150 && c.green() < 100 && c.blue() < 100;
        }
    QVERIFY2(reddish > 50, qPrintable(QString::number(reddish)));
}

// lblEndGame covers Label1 from 510 twips (34 px) down: the closing text must end above that
// with a clear strip of grey, not run its descenders into the label's own text.
void GameRenderTest::endOfDeckHeadingClearOfLabel()
{
    Harness h;
    testing::startGame(h, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    testing::clickPile(h, 11);
    auto &m = h.p().Mainfrm();
    QVERIFY(m.lblEndGame->Visible());
    QCOMPARE(m.Label1->Caption(), m.str[11]);
    const QRect heading = m.Label1->geometry();
    const int covered = m.lblEndGame->geometry().top();
    QCOMPARE(covered - heading.top(), 34);

    const QImage img = grabClient(m);
    int lastInked = -1;
    for (int y = heading.top(); y < covered; ++y)
        for (int x = heading.left(); x <= heading.right(); ++x)
            if (at(img, x, y) != rgb(192, 192, 192))
                lastInked = y;
    QVERIFY2(lastInked >= heading.top(), "no heading drawn");
    const int gap = covered - 1 - lastInked;
    const int wanted = QFontMetrics(m.Label1->font()).height() / 2;
    QVERIFY2(gap >= wanted, qPrintable(QStringLiteral("%1 px of grey below the heading, %2 wanted").arg(gap).arg(wanted)));
}

// Frame1 at pixels 227, 343; a point between Label3 and Command3 shows the frame's own colour.
void GameRenderTest::timerPanelFlashesRed()
{
    Harness h;
    testing::startGame(h, {7, 1, 2, 3, 4, 5, 6, 8, 9, 10});
    testing::clickPile(h);
    auto &m = h.p().Mainfrm();
    const QPoint frame(227 + 80, 343 + 25);
    const QPoint seconds(227 + 44, 343 + 33);
    QImage img = grabClient(m);
    QCOMPARE(at(img, frame.x(), frame.y()), rgb(192, 192, 192));
    QCOMPARE(at(img, seconds.x(), seconds.y()), rgb(192, 192, 192));

    m.Command3->click();
    h.advance(31100);
    img = grabClient(m);
    QCOMPARE(at(img, frame.x(), frame.y()), rgb(255, 0, 0));
    QCOMPARE(at(img, seconds.x(), seconds.y()), rgb(255, 0, 0));

    h.advance(1000);
    img = grabClient(m);
    QCOMPARE(at(img, frame.x(), frame.y()), rgb(192, 192, 192));
    QCOMPARE(at(img, seconds.x(), seconds.y()), rgb(192, 192, 192));
}

QTEST_MAIN(GameRenderTest)
#include "tst_gamerender.moc"
