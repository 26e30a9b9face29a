// The message boxes ("To Start the Game" and the Suggestion Cards window's two) look like the
// rest of the program: their OK button has the classic bevelled face of every other button and
// no icon, even where the desktop puts icons on dialog buttons, and their exclamation and
// information icons are drawn at the screen's pixel ratio, crisp at 2x. Texts, titles, icons and
// modality stay those the windows ask for. CTest runs this suite at 1x and, as tst_msgbox_2x,
// with QT_SCALE_FACTOR=2.

#include "fakes.h"
#include "forms/qtservices.h"
#include "game.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <functional>

using testing::Harness;

namespace {

// Stands in for the desktop theme of an X session, which puts icons on dialog buttons.
class IconsOnDialogButtons : public QProxyStyle {
public:
    IconsOnDialogButtons() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

using Ask = std::function<void(Harness &)>;

// Device pixels, whatever the image's pixel ratio.
QImage devicePixels(const QPixmap &p)
{
    QImage img = p.toImage().convertToFormat(QImage::Format_RGB32);
    img.setDevicePixelRatio(1);
    return img;
}

// What a child of the box looks like where it stands.
QImage inPlace(QWidget *w)
{
    return devicePixels(w->parentWidget()->grab(w->geometry()));
}

int lightness(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

bool isGrey(QRgb c)
{
    return qAbs(qRed(c) - qGreen(c)) <= 6 && qAbs(qGreen(c) - qBlue(c)) <= 6;
}

int distance(QRgb a, QRgb b)
{
    return std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
}

// Share of the pixels that, with the pixel to their right, are none of the icon's own colours nor
// the box behind it: the two-pixel blur at each edge of a picture blown up to twice its pixels.
// Drawn on the device pixels, an edge blends one pixel at most.
double blurredShare(const QImage &img, QRgb behind)
{
    const QRgb own[] = {qRgb(255, 255, 0), qRgb(0, 0, 0), qRgb(0x99, 0x99, 0x99), qRgb(255, 255, 255),
                        qRgb(0, 0, 255), behind};
    auto blend = [&](QRgb c) {
        return std::none_of(std::begin(own), std::end(own), [c](QRgb o) { return distance(c, o) <= 48; });
    };
    int blurred = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x + 1 < img.width(); ++x)
            blurred += blend(img.pixel(x, y)) && blend(img.pixel(x + 1, y));
    return double(blurred) / (img.width() * img.height());
}

// Share of the aligned 2 x 2 blocks whose four pixels are not all alike: 0 for a 1x picture
// doubled.
double fineBlockShare(const QImage &img)
{
    int blocks = 0, fine = 0;
    for (int y = 0; y + 1 < img.height(); y += 2)
        for (int x = 0; x + 1 < img.width(); x += 2) {
            const QRgb c = img.pixel(x, y);
            ++blocks;
            fine += img.pixel(x + 1, y) != c || img.pixel(x, y + 1) != c || img.pixel(x + 1, y + 1) != c;
        }
    return blocks ? double(fine) / blocks : 0.0;
}

QLabel *iconLabel(QMessageBox &box)
{
    for (QLabel *label : box.findChildren<QLabel *>())
        if (!label->pixmap().isNull())
            return label;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Ask)

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void boxesLookLikeTheProgram_data();
    void boxesLookLikeTheProgram();
    void boxWaitsModallyForOk();
};

void MessageBoxTest::initTestCase()
{
    QApplication::setStyle(new IconsOnDialogButtons);
}

void MessageBoxTest::boxesLookLikeTheProgram_data()
{
    QTest::addColumn<Ask>("ask");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("title");
    QTest::newRow("card pile before a shuffle") << Ask([](Harness &h) {
        h.startAndHandOver();
        testing::clickPile(h);
    }) << 48 << "To Start the Game";
    QTest::newRow("Suggestion Cards, Help > Instructions") << Ask([](Harness &h) {
        h.startAndHandOver();
        h.p().Mainfrm().mnuSuggest->trigger();
        h.p().frmSug().mnuInstruct->trigger();
    }) << 64 << "Suggestion Card Instructions";
    QTest::newRow("Suggestion Cards, Help > About") << Ask([](Harness &h) {
        h.startAndHandOver();
        h.p().Mainfrm().mnuSuggest->trigger();
        h.p().frmSug().mnuAbout->trigger();
    }) << 64 << "About \"Velmora\"";
}

void MessageBoxTest::boxesLookLikeTheProgram()
{
    QFETCH(Ask, ask);
    QFETCH(int, style);
    QFETCH(QString, title);
    Harness h;
    ask(h);
    QCOMPARE(h.msgbox.calls.size(), 1);
    const testing::MsgBoxCall call = h.msgbox.calls.first();
    QCOMPARE(call.style, style);
    QCOMPARE(call.title, title);

    const std::unique_ptr<QMessageBox> box = forms::messageBox(call.prompt, call.style, call.title, nullptr);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCOMPARE(box->windowTitle(), title);
    QCOMPARE(box->text(), forms::promptForDisplay(call.prompt));
    const qreal ratio = box->devicePixelRatioF();
    QCOMPARE(ratio, qgetenv("QT_SCALE_FACTOR") == "2" ? 2.0 : 1.0);

    // One OK button, without an icon, in the classic bevel: square corners, grey only, lit from
    // the top left (at one logical pixel in: the face's light edge above, its shadow below).
    QCOMPARE(box->buttons().size(), 1);
    auto *ok = qobject_cast<QPushButton *>(box->buttons().first());
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->icon().isNull());
    const QImage face = inPlace(ok);
    const int w = face.width(), hgt = face.height(), in = int(ratio);
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x)
            QVERIFY2(isGrey(face.pixel(x, y)), qPrintable(QStringLiteral("a coloured pixel at %1, %2").arg(x).arg(y)));
    QCOMPARE(face.pixel(0, 0), face.pixel(w / 2, 0));
    QCOMPARE(face.pixel(w - 1, hgt - 1), face.pixel(w / 2, hgt - 1));
    QVERIFY2(lightness(face.pixel(w / 2, in)) - lightness(face.pixel(w / 2, hgt - 1 - in)) >= 96, "no bevel");
    QVERIFY2(lightness(face.pixel(in, hgt / 2)) - lightness(face.pixel(w - 1 - in, hgt / 2)) >= 96, "no bevel");

    // The icon: the kind the style asks for, drawn on the screen's device pixels.
    QLabel *label = iconLabel(*box);
    QVERIFY(label);
    QCOMPARE(label->pixmap().devicePixelRatio(), ratio);
    QCOMPARE(label->pixmap().size(), QSize(32, 32) * ratio);
    const QRect iconRect(label->geometry().topLeft() + QPoint((label->width() - 32) / 2, (label->height() - 32) / 2),
                         QSize(32, 32));
    const QImage icon = devicePixels(box->grab(iconRect));
    const QRgb behind = box->palette().color(QPalette::Window).rgb();
    bool yellow = false, blue = false;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            yellow = yellow || distance(icon.pixel(x, y), qRgb(255, 255, 0)) <= 16;
            blue = blue || distance(icon.pixel(x, y), qRgb(0, 0, 255)) <= 16;
        }
    QCOMPARE(yellow, style == 48);
    QCOMPARE(blue, style == 64);
    const double blurred = blurredShare(icon, behind);
    QVERIFY2(blurred < 0.005, qPrintable(QStringLiteral("%1 of the icon is blurred").arg(blurred)));
    if (ratio == 2.0) {
        const double fine = fineBlockShare(icon);
        QVERIFY2(fine > 0.05, qPrintable(QStringLiteral("only %1 of the icon's 2 x 2 blocks have detail").arg(fine)));
    }
}

// The real service: a modal box, the program's other windows blocked, until OK is pressed.
void MessageBoxTest::boxWaitsModallyForOk()
{
    forms::QtMessageBox service;
    bool seen = false;
    Qt::WindowModality modality = Qt::NonModal;
    QString text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        modality = box->windowModality();
        text = box->text();
        box->buttons().first()->click();
    });
    poll.start(10);
    service.msgBox(QStringLiteral("first") + QChar(13) + QStringLiteral("second"), forms::vbExclamation,
                   QStringLiteral("To Start the Game"));
    QVERIFY(seen);
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(text, QStringLiteral("first\nsecond"));
}

QTEST_MAIN(MessageBoxTest)
#include "tst_msgbox.moc"
