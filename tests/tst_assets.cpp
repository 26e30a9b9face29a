// The built-in pictures: sizes, pixel formats as stored, and the card face's geometry, which the
// card text labels rely on. Each has a twin name@2x.png for 2x screens: exactly twice the size,
// stored the same way, the same geometry at twice the scale, and the same picture seen coarsely.

#include <QFile>
#include <QImage>
#include <QtTest>

#include <array>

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

QRect scaled(const QRect &r, int scale)
{
    return QRect(r.topLeft() * scale, r.size() * scale);
}

// The picture at `scale` 1 or its twin at 2, as RGB32 (transparent pixels keep their alpha).
QImage loadAt(const QString &base, int scale)
{
    const QImage img = load(base + (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png")));
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// Mean of each channel over every block of `block` x `block` pixels.
QList<std::array<double, 4>> blockMeans(const QImage &img, int block)
{
    QList<std::array<double, 4>> means;
    for (int by = 0; by + block <= img.height(); by += block)
        for (int bx = 0; bx + block <= img.width(); bx += block) {
            std::array<double, 4> sum{};
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x) {
                    const QRgb c = img.pixel(x, y);
                    sum[0] += qRed(c);
                    sum[1] += qGreen(c);
                    sum[2] += qBlue(c);
                    sum[3] += qAlpha(c);
                }
            for (double &v : sum)
                v /= block * block;
            means.append(sum);
        }
    return means;
}

void addScaleRows()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("1x") << 1;
    QTest::newRow("2x") << 2;
}
const QRgb grey = qRgb(192, 192, 192);
const QRgb black = qRgb(0, 0, 0);

} // namespace

class tst_Assets : public QObject {
    Q_OBJECT

private slots:
    void picture_data();
    void picture();
    void twinIsTheSamePicture_data();
    void twinIsTheSamePicture();
    void cardFacePoints_data();
    void cardFacePoints();
    void cardFaceRegions_data();
    void cardFaceRegions();
    void iconIsRedOnTransparent_data();
    void iconIsRedOnTransparent();
    void heartsFlapInPlace_data();
    void heartsFlapInPlace();
};

void tst_Assets::picture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Kind>("kind");
    const struct {
        const char *row, *base;
        QSize size;
        Kind kind;
    } pictures[] = {
        {"intro", "intro", {500, 400}, Kind::Rgb24},
        {"card pile", "cardpile", {210, 320}, Kind::Rgb24},
        {"suggestion pile", "sugpile", {210, 320}, Kind::Rgb24},
        {"card face", "cardface", {257, 367}, Kind::Palette256},
        {"heart up", "heart_up", {217, 194}, Kind::Rgb24},
        {"heart down", "heart_down", {217, 194}, Kind::Rgb24},
        {"icon", "heart_icon", {32, 32}, Kind::Icon16},
    };
    for (const auto &p : pictures) {
        QTest::newRow(p.row) << QStringLiteral("%1.png").arg(QLatin1String(p.base)) << p.size << p.kind;
        QTest::addRow("%s @2x", p.row) << QStringLiteral("%1@2x.png").arg(QLatin1String(p.base)) << p.size * 2
                                       << p.kind;
    }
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

void tst_Assets::twinIsTheSamePicture_data()
{
    QTest::addColumn<QString>("base");
    for (const char *base : {"intro", "cardpile", "sugpile", "cardface", "heart_up", "heart_down", "heart_icon"})
        QTest::newRow(base) << QString::fromLatin1(base);
}

// Averaged over blocks of 4 x 4 pixels (8 x 8 in the twin) the two agree: same layout, same
// colours, same seeds; only the fine detail differs.
void tst_Assets::twinIsTheSamePicture()
{
    QFETCH(QString, base);
    const auto one = blockMeans(loadAt(base, 1), 4);
    const auto two = blockMeans(loadAt(base, 2), 8);
    QCOMPARE(two.size(), one.size());
    double worst = 0, total = 0;
    for (qsizetype i = 0; i < one.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            const double d = std::abs(one[i][c] - two[i][c]);
            worst = std::max(worst, d);
            total += d;
        }
    const double mean = total / (one.size() * 4);
    // The grain and antialiased edges differ a little; a picture from other seeds or shapes
    // differs by 10 on average and by 200 somewhere.
    const QString figures = QStringLiteral("mean %1, worst %2").arg(mean).arg(worst);
    QVERIFY2(mean <= 4 && worst <= 48, qPrintable(figures));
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

void tst_Assets::cardFaceRegions_data()
{
    addScaleRows();
}

// Every pixel clear of the rounded corners is exactly the label grey, everything off the card
// is black, and the two rows cut off at the top of the game window are black.
void tst_Assets::cardFaceRegions()
{
    QFETCH(int, scale);
    const QImage img = loadAt(QStringLiteral("cardface"), scale);
    const QRect card = scaled(cardRect, scale);
    const int radius = cardRadius * scale;
    const QRect across = card.adjusted(radius, 0, -radius, 0);
    const QRect down = card.adjusted(0, radius, 0, -radius);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QPoint at(x, y);
            const QRgb c = img.pixel(at);
            if (across.contains(at) || down.contains(at))
                QVERIFY2(c == grey, qPrintable(QStringLiteral("%1,%2 not grey").arg(x).arg(y)));
            else if (!card.contains(at) || y < 2 * scale)
                QVERIFY2(c == black, qPrintable(QStringLiteral("%1,%2 not black").arg(x).arg(y)));
        }
    }
}

void tst_Assets::iconIsRedOnTransparent_data()
{
    addScaleRows();
}

void tst_Assets::iconIsRedOnTransparent()
{
    QFETCH(int, scale);
    const QImage img = loadAt(QStringLiteral("heart_icon"), scale);
    QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(img.pixel(img.width() - 1, 0)), 0);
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
    QCOMPARE(img.pixel(16 * scale, 18 * scale), qRgb(255, 0, 0));
}

void tst_Assets::heartsFlapInPlace_data()
{
    addScaleRows();
}

// Alternating the two pictures must move only the wings: the lower part, all heart, matches.
void tst_Assets::heartsFlapInPlace()
{
    QFETCH(int, scale);
    const QImage up = loadAt(QStringLiteral("heart_up"), scale);
    const QImage down = loadAt(QStringLiteral("heart_down"), scale);
    QVERIFY(up != down);
    const QRect heartBottom(0, 150 * scale, up.width(), up.height() - 150 * scale);
    QCOMPARE(up.copy(heartBottom), down.copy(heartBottom));
    const QRgb middle = up.pixel(108 * scale, 140 * scale);
    QVERIFY(qRed(middle) > 150 && qGreen(middle) < 60 && qBlue(middle) < 60);
    QCOMPARE(up.pixel(0, 0), black);
    QCOMPARE(up.pixel(up.width() - 1, up.height() - 1), black);
}

QTEST_GUILESS_MAIN(tst_Assets)
#include "tst_assets.moc"
