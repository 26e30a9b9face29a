// The built-in pictures: sizes, pixel formats as stored, and the card face's geometry, which the
// card text labels rely on.

#include <QFile>
#include <QImage>
#include <QtTest>

namespace {

enum class Kind { Rgb24, Palette256, Icon16 };

// Colour type from the PNG header (2 = RGB, 3 = palette), so the stored format is checked,
// not what QImage made of it.
int pngColourType(const QByteArray &png) { return png.size() > 25 ? quint8(png[25]) : -1; }
int pngBitDepth(const QByteArray &png) { return png.size() > 24 ? quint8(png[24]) : -1; }

QImage load(const QString &name)
{
    QImage img(QStringLiteral(":/") + name);
    if (img.isNull())
        qFatal("resource :/%s is missing or unreadable", qPrintable(name));
    return img;
}

const QRect cardRect(22, 23, 208, 315);
const int cardRadius = 12;
const QRgb grey = qRgb(192, 192, 192);
const QRgb black = qRgb(0, 0, 0);

} // namespace

class tst_Assets : public QObject {
    Q_OBJECT

private slots:
    void picture_data();
    void picture();
    void cardFacePoints_data();
    void cardFacePoints();
    void cardFaceRegions();
    void iconIsRedOnTransparent();
    void heartsFlapInPlace();
};

void tst_Assets::picture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("intro") << "intro.png" << QSize(500, 400) << Kind::Rgb24;
    QTest::newRow("card pile") << "cardpile.png" << QSize(210, 320) << Kind::Rgb24;
    QTest::newRow("suggestion pile") << "sugpile.png" << QSize(210, 320) << Kind::Rgb24;
    QTest::newRow("card face") << "cardface.png" << QSize(257, 367) << Kind::Palette256;
    QTest::newRow("heart up") << "heart_up.png" << QSize(217, 194) << Kind::Rgb24;
    QTest::newRow("heart down") << "heart_down.png" << QSize(217, 194) << Kind::Rgb24;
    QTest::newRow("icon") << "heart_icon.png" << QSize(32, 32) << Kind::Icon16;
}

void tst_Assets::picture()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(Kind, kind);

    QFile file(QStringLiteral(":/") + name);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
    const QByteArray png = file.readAll();
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(pngBitDepth(png), 8);

    const QImage img = load(name);
    QCOMPARE(img.size(), size);
    switch (kind) {
    case Kind::Rgb24:
        QCOMPARE(pngColourType(png), 2);
        QVERIFY(!img.hasAlphaChannel());
        break;
    case Kind::Palette256:
        QCOMPARE(pngColourType(png), 3);
        QCOMPARE(img.format(), QImage::Format_Indexed8);
        QVERIFY(img.colorCount() <= 256);
        break;
    case Kind::Icon16:
        QCOMPARE(pngColourType(png), 3);
        QCOMPARE(img.format(), QImage::Format_Indexed8);
        QVERIFY(img.colorCount() <= 16);
        QVERIFY(img.hasAlphaChannel());
        break;
    }
}

void tst_Assets::cardFacePoints_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("middle") << QPoint(22 + 104, 23 + 157) << grey;
    QTest::newRow("left edge") << QPoint(22, 180) << grey;
    QTest::newRow("right edge") << QPoint(229, 180) << grey;
    QTest::newRow("top edge") << QPoint(126, 23) << grey;
    QTest::newRow("bottom edge") << QPoint(126, 337) << grey;
    QTest::newRow("picture corner") << QPoint(0, 0) << black;
    QTest::newRow("left of the card") << QPoint(21, 180) << black;
    QTest::newRow("right of the card") << QPoint(230, 180) << black;
    QTest::newRow("above the card") << QPoint(126, 22) << black;
    QTest::newRow("below the card") << QPoint(126, 338) << black;
    QTest::newRow("outside the rounded corner") << QPoint(22, 23) << black;
}

void tst_Assets::cardFacePoints()
{
    QFETCH(QPoint, at);
    QFETCH(QRgb, colour);
    QCOMPARE(load(QStringLiteral("cardface.png")).pixel(at), colour);
}

// Every pixel clear of the rounded corners is exactly the label grey, everything off the card
// is black, and the two rows cut off at the top of the game window are black.
void tst_Assets::cardFaceRegions()
{
    const QImage img = load(QStringLiteral("cardface.png"));
    const QRect across = cardRect.adjusted(cardRadius, 0, -cardRadius, 0);
    const QRect down = cardRect.adjusted(0, cardRadius, 0, -cardRadius);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QPoint at(x, y);
            const QRgb c = img.pixel(at);
            if (across.contains(at) || down.contains(at))
                QVERIFY2(c == grey, qPrintable(QStringLiteral("%1,%2 not grey").arg(x).arg(y)));
            else if (!cardRect.contains(at) || y < 2)
                QVERIFY2(c == black, qPrintable(QStringLiteral("%1,%2 not black").arg(x).arg(y)));
        }
    }
}

void tst_Assets::iconIsRedOnTransparent()
{
    const QImage img = load(QStringLiteral("heart_icon.png"));
    QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(img.pixel(31, 0)), 0);
    QHash<QRgb, int> uses;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                ++uses[img.pixel(x, y)];
    QVERIFY(uses.size() <= 15);
    QRgb main = 0;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        if (it.value() > uses.value(main))
            main = it.key();
    QCOMPARE(main, qRgb(255, 0, 0));
    QCOMPARE(img.pixel(16, 18), qRgb(255, 0, 0));
}

// Alternating the two pictures must move only the wings: the lower part, all heart, matches.
void tst_Assets::heartsFlapInPlace()
{
    const QImage up = load(QStringLiteral("heart_up.png")).convertToFormat(QImage::Format_RGB32);
    const QImage down =
        load(QStringLiteral("heart_down.png")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(up != down);
    const QRect heartBottom(0, 150, up.width(), up.height() - 150);
    QCOMPARE(up.copy(heartBottom), down.copy(heartBottom));
    const QRgb middle = up.pixel(108, 140);
    QVERIFY(qRed(middle) > 150 && qGreen(middle) < 60 && qBlue(middle) < 60);
    QCOMPARE(up.pixel(0, 0), black);
    QCOMPARE(up.pixel(216, 193), black);
}

QTEST_GUILESS_MAIN(tst_Assets)
#include "tst_assets.moc"
