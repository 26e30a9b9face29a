// The pictures on a 2x screen (QT_SCALE_FACTOR=2, set before the application starts): each
// comes from its double-resolution twin at the 1x picture's logical size, lands on the device
// pixels one to one, so the card back keeps its single-pixel grain, and a stretched picture is
// resampled to its box's device pixels rather than blown up from 1x.

#include "assets/pictures.h"
#include "fakes.h"

#include <QApplication>
#include <QTest>

using testing::Harness;

namespace {

// Plain device pixels, whatever the image's pixel ratio.
QImage pixels(const QImage &from)
{
    QImage img = from.convertToFormat(QImage::Format_ARGB32);
    img.setDevicePixelRatio(1);
    return img;
}

QImage pixels(const QPixmap &p)
{
    return pixels(p.toImage());
}

QImage twin(const QString &name)
{
    const QImage img(QStringLiteral(":/%1@2x.png").arg(name));
    if (img.isNull())
        qFatal("resource :/%s@2x.png is missing or unreadable", qPrintable(name));
    return pixels(img);
}

int largestChannelDifference(const QImage &a, const QImage &b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

// Share of the aligned 2 x 2 blocks of device pixels in `area` whose four pixels are not all
// alike: 0 for a 1x picture doubled, near 1 for real fine grain.
double fineBlockShare(const QImage &img, const QRect &area)
{
    int blocks = 0, fine = 0;
    for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += 2) {
        for (int x = area.left() & ~1; x + 1 <= area.right(); x += 2) {
            const QRgb c = img.pixel(x, y);
            ++blocks;
            fine += img.pixel(x + 1, y) != c || img.pixel(x, y + 1) != c || img.pixel(x + 1, y + 1) != c;
        }
    }
    return blocks ? double(fine) / blocks : 0.0;
}

using PictureFn = QPixmap (*)();

} // namespace

Q_DECLARE_METATYPE(PictureFn)

class HiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void picturesComeFromTwins_data();
    void picturesComeFromTwins();
    void iconHasTwin();
    void cardBackOnDevicePixels();
    void stretchedPictureFillsBoxInDevicePixels_data();
    void stretchedPictureFillsBoxInDevicePixels();
};

void HiDpiTest::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
}

void HiDpiTest::picturesComeFromTwins_data()
{
    namespace pic = velmora::pictures;
    QTest::addColumn<PictureFn>("picture");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("intro") << PictureFn(pic::intro) << "intro" << QSize(500, 400);
    QTest::newRow("card pile") << PictureFn(pic::cardPile) << "cardpile" << QSize(210, 320);
    QTest::newRow("suggestion pile") << PictureFn(pic::suggestionPile) << "sugpile" << QSize(210, 320);
    QTest::newRow("card face") << PictureFn(pic::cardFace) << "cardface" << QSize(257, 367);
    QTest::newRow("heart up") << PictureFn(pic::heartWingsRaised) << "heart_up" << QSize(217, 194);
    QTest::newRow("heart down") << PictureFn(pic::heartWingsLowered) << "heart_down" << QSize(217, 194);
}

void HiDpiTest::picturesComeFromTwins()
{
    QFETCH(PictureFn, picture);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QPixmap p = picture();
    QCOMPARE(p.devicePixelRatio(), 2.0);
    QCOMPARE(p.deviceIndependentSize(), QSizeF(size));
    QCOMPARE(pixels(p), twin(name));
}

void HiDpiTest::iconHasTwin()
{
    const QIcon icon = velmora::pictures::heartIcon();
    const QPixmap p = icon.pixmap(QSize(32, 32));
    QCOMPARE(p.size(), QSize(64, 64));
    QCOMPARE(pixels(p), twin(QStringLiteral("heart_icon")));
}

// The pile lies at 900, 300 twips: logical pixel 60, 20, device pixel 120, 40. Every device
// pixel of the 420 x 640 twin shows there unchanged, and the layout is the 1x layout.
void HiDpiTest::cardBackOnDevicePixels()
{
    Harness h;
    h.startAndHandOver();
    auto &m = h.p().Mainfrm();
    QCOMPARE(m.client()->size(), QSize(619, 391));
    QCOMPARE(m.Image1->geometry(), QRect(60, 20, 210, 320));
    const QPixmap grabbed = m.client()->grab();
    QCOMPARE(grabbed.devicePixelRatio(), 2.0);
    const QImage img = pixels(grabbed);
    const QImage pile = twin(QStringLiteral("cardpile"));
    QCOMPARE(pile.size(), QSize(420, 640));
    QCOMPARE(img.copy(120, 40, 420, 640), pile);
    // The speckled blue above the heart has its grain in single device pixels.
    const double share = fineBlockShare(img, QRect(120 + 40, 40 + 40, 340, 120));
    QVERIFY2(share > 0.9, qPrintable(QString::number(share)));
}

void HiDpiTest::stretchedPictureFillsBoxInDevicePixels_data()
{
    QTest::addColumn<bool>("about");
    QTest::addColumn<QString>("name");
    QTest::newRow("About heart, 78 x 79") << true << "heart_down";
    QTest::newRow("Instructions card pile, 49 x 73") << false << "cardpile";
}

// The box shows the twin resampled once, straight to the box's device pixels. Scaled to the
// box's logical pixels instead, the twin would fill only the box's top left quarter, and a 1x
// picture would come out blown up and soft.
void HiDpiTest::stretchedPictureFillsBoxInDevicePixels()
{
    QFETCH(bool, about);
    QFETCH(QString, name);
    Harness h;
    h.startAndHandOver();
    auto &p = h.p();
    forms::Image *box;
    if (about) {
        p.Mainfrm().mnuAbout->trigger();
        box = p.frmAbout().Main;
    } else {
        p.Mainfrm().mnuInstruct->trigger();
        box = p.frmInstr().Image1;
    }
    QVERIFY(box->Stretch());
    const QImage img = pixels(box->grab());
    QCOMPARE(img.size(), box->size() * 2);
    // Both pictures have a red heart in the middle, below the centre line.
    const QColor heart = img.pixelColor(img.width() / 2, img.height() * 3 / 5);
    QVERIFY2(heart.red() > 150 && heart.green() < 120 && heart.blue() < 80, qPrintable(heart.name()));
    const QImage ideal = twin(name).scaled(img.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int difference = largestChannelDifference(img, ideal);
    QVERIFY2(difference <= 8, qPrintable(QString::number(difference)));
}

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
