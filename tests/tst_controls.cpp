// The controls behave and look as the toolkit's do, in every window: a double click on an image
// box is one click (on a button, two); Enter or Space presses the focused button and nothing
// else; buttons keep their bevelled face and a visible focus mark on black windows and grey
// panels alike, and the instructions' scroll bar has the same bevel; a window's text colour reaches none of its controls; only the framed windows
// carry the heart icon.

#include "fakes.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "game.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <functional>

using testing::Harness;

namespace {

using ButtonOf = std::function<QPushButton *(velmora::Program &)>;
using Opener = std::function<void(velmora::Program &)>;

// A double click as the window system delivers it: press, release, press, release, at once.
void doubleClick(QWidget *w)
{
    QTest::mouseDClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
}

// A window with one of each clickable kind, shown.
class Board : public forms::Form {
public:
    using Form::Form;
    forms::Image *image = nullptr;
    forms::CommandButton *button = nullptr;

protected:
    void build() override
    {
        setClientSize(6000, 3000);
        setBackColor(forms::colors::Black);
        QPixmap picture(60, 60);
        picture.fill(Qt::blue);
        image = new forms::Image(client(), picture, false);
        image->Move(150, 150, 900, 900);
        button = new forms::CommandButton(client(), QStringLiteral("&Go"));
        button->Move(1500, 150, 1215, 495);
    }
};

// The game on screen with a timer card up (so Start Timer shows), and then `open` run.
void gameWithTimerCard(Harness &h, const Opener &open)
{
    testing::startGame(h, {7, 1, 2, 3, 4, 5, 6, 8, 9, 10});
    testing::clickPile(h);
    if (open)
        open(h.p());
}

void openInstructions(velmora::Program &p)
{
    p.Mainfrm().mnuInstruct->trigger();
}
void openAbout(velmora::Program &p)
{
    p.Mainfrm().mnuAbout->trigger();
}
void openSuggestions(velmora::Program &p)
{
    p.Mainfrm().mnuSuggest->trigger();
}

struct WindowButton {
    const char *name;
    Opener open;
    ButtonOf button;
};

const QList<WindowButton> &everyButton()
{
    static const QList<WindowButton> buttons = {
        {"game, Shuffle Cards", nullptr, [](velmora::Program &p) { return p.Mainfrm().Command1.data(); }},
        {"game, Exit", nullptr, [](velmora::Program &p) { return p.Mainfrm().Command2.data(); }},
        {"game, Start Timer", nullptr, [](velmora::Program &p) { return p.Mainfrm().Command3.data(); }},
        {"instructions, Close", openInstructions, [](velmora::Program &p) { return p.frmInstr().Command1.data(); }},
        {"About, Close", openAbout, [](velmora::Program &p) { return p.frmAbout().Command1.data(); }},
        {"Suggestion Cards, Shuffle Cards", openSuggestions,
         [](velmora::Program &p) { return p.frmSug().Command2.data(); }},
        {"Suggestion Cards, Back", openSuggestions, [](velmora::Program &p) { return p.frmSug().Command1.data(); }},
    };
    return buttons;
}

forms::Form *formNamed(velmora::Program &p, const QString &name)
{
    if (name == "game")
        return &p.Mainfrm();
    if (name == "instructions")
        return &p.frmInstr();
    if (name == "About")
        return &p.frmAbout();
    if (name == "intro")
        return &p.frmIntro();
    return &p.frmSug();
}

bool giveFocus(QWidget *w)
{
    w->window()->activateWindow();
    QCoreApplication::processEvents();
    w->setFocus(Qt::TabFocusReason);
    return w->hasFocus();
}

// Button number `which` of everyButton() on screen, without the focus.
QPushButton *unfocusedButton(Harness &h, int which)
{
    gameWithTimerCard(h, everyButton()[which].open);
    QPushButton *button = everyButton()[which].button(h.p());
    button->clearFocus();
    return button;
}

// What a control looks like where it stands: its parent's rendering over its rectangle, so
// whatever the control leaves unpainted shows the window behind it.
QImage inPlace(QWidget *w)
{
    return w->parentWidget()->grab(w->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

int lightness(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// The two outermost pixels at the middle of each edge: top, bottom, left, right.
QList<QRgb> rim(const QImage &img)
{
    const int w = img.width(), h = img.height();
    return {img.pixel(w / 2, 0),     img.pixel(w / 2, 1),     img.pixel(w / 2, h - 1), img.pixel(w / 2, h - 2),
            img.pixel(0, h / 2),     img.pixel(1, h / 2),     img.pixel(w - 1, h / 2), img.pixel(w - 2, h / 2)};
}

} // namespace

class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    void doubleClickCounts_data();
    void doubleClickCounts();
    void doubleClickOnAPileTurnsOneCard_data();
    void doubleClickOnAPileTurnsOneCard();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void keysInTheTextBoxPressNothing_data();
    void keysInTheTextBoxPressNothing();
    void buttonsKeepTheirLook_data();
    void buttonsKeepTheirLook();
    void focusMarkStandsOut_data();
    void focusMarkStandsOut();
    void textColourStaysWithTheWindow_data();
    void textColourStaysWithTheWindow();
    void scrollBarIsBevelled();
    void iconOnFramedWindowsOnly_data();
    void iconOnFramedWindowsOnly();
};

void ControlsTest::doubleClickCounts_data()
{
    QTest::addColumn<bool>("onButton");
    QTest::addColumn<bool>("asDoubleClick");
    QTest::addColumn<int>("clicks");
    QTest::newRow("image box, double click") << false << true << 1;
    QTest::newRow("image box, two clicks") << false << false << 2;
    QTest::newRow("command button, double click") << true << true << 2;
    QTest::newRow("command button, two clicks") << true << false << 2;
}

void ControlsTest::doubleClickCounts()
{
    QFETCH(bool, onButton);
    QFETCH(bool, asDoubleClick);
    QFETCH(int, clicks);

    testing::VirtualClock clock;
    testing::FixedScreen screen;
    forms::Services services{&clock, nullptr, nullptr, nullptr, nullptr, &screen};
    forms::FormRegistry registry;
    Board board(registry, services);
    board.Show();

    int counted = 0;
    board.image->Click = [&] { ++counted; };
    QObject::connect(board.button, &QPushButton::clicked, [&] { ++counted; });
    QWidget *target = onButton ? static_cast<QWidget *>(board.button) : board.image;
    if (asDoubleClick) {
        doubleClick(target);
    } else {
        QTest::mouseClick(target, Qt::LeftButton);
        QTest::mouseClick(target, Qt::LeftButton);
    }
    QCOMPARE(counted, clicks);

    // The next double click starts afresh.
    doubleClick(target);
    QCOMPARE(counted, clicks + (onButton ? 2 : 1));
}

void ControlsTest::doubleClickOnAPileTurnsOneCard_data()
{
    QTest::addColumn<QString>("pile");
    QTest::newRow("game window") << "game";
    QTest::newRow("Suggestion Cards") << "suggestions";
}

void ControlsTest::doubleClickOnAPileTurnsOneCard()
{
    QFETCH(QString, pile);
    Harness h;
    velmora::Program &p = h.p();
    if (pile == "game") {
        testing::startGame(h, {3, 8, 1, 2, 4, 5, 6, 7, 9, 10});
        doubleClick(p.Mainfrm().Image1);
        QCOMPARE(p.Mainfrm().num, qint16(2));
        QCOMPARE(p.Mainfrm().Label1->Caption(), p.Mainfrm().str[3]);
    } else {
        h.startAndHandOver();
        openSuggestions(p);
        doubleClick(p.frmSug().Image1);
        QCOMPARE(p.frmSug().SugNum, qint16(2));
        QVERIFY(p.frmSug().Label1->Visible());
        QVERIFY(!p.frmSug().Label2->Visible());
    }
}

void ControlsTest::keysPressTheFocusedButton_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
    };
    for (int i = 0; i < everyButton().size(); ++i)
        for (const auto &k : keys)
            QTest::addRow("%s: %s", everyButton()[i].name, k.name) << i << int(k.key) << int(k.modifiers);
}

void ControlsTest::keysPressTheFocusedButton()
{
    QFETCH(int, which);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Harness h;
    gameWithTimerCard(h, everyButton()[which].open);
    QPushButton *button = everyButton()[which].button(h.p());
    QVERIFY(button && button->isVisible());
    QVERIFY(giveFocus(button));

    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicks, 1);
}

// Enter and Esc in the instructions text: no default or cancel button answers them.
void ControlsTest::keysInTheTextBoxPressNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void ControlsTest::keysInTheTextBoxPressNothing()
{
    QFETCH(int, key);
    Harness h;
    gameWithTimerCard(h, openInstructions);
    velmora::frmInstr &w = h.p().frmInstr();
    QVERIFY(giveFocus(w.Text1));
    int clicks = 0;
    QObject::connect(w.Command1, &QPushButton::clicked, [&] { ++clicks; });
    const QString text = w.Text1->Text();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(clicks, 0);
    QVERIFY(w.isLoaded() && w.window()->isVisible());
    QCOMPARE(w.Text1->Text(), text);
}

void ControlsTest::buttonsKeepTheirLook_data()
{
    QTest::addColumn<int>("which");
    for (int i = 0; i < everyButton().size(); ++i)
        QTest::newRow(everyButton()[i].name) << i;
}

// Every button has the same edge and face as Shuffle Cards on the black game window, wherever it
// stands, and its edge stands out from what lies behind it: black windows, the grey timer panel.
void ControlsTest::buttonsKeepTheirLook()
{
    QFETCH(int, which);
    Harness h;
    QPushButton *button = unfocusedButton(h, which);
    const QImage img = inPlace(button);
    const QRgb behind = button->parentWidget()->grab(QRect(button->x() - 2, button->y(), 1, 1)).toImage().pixel(0, 0);

    const QList<QRgb> edge = rim(img);
    for (int i = 0; i < edge.size(); i += 2)
        QVERIFY2(qAbs(lightness(edge[i]) - lightness(behind)) >= 48,
                 qPrintable(QStringLiteral("edge %1 hardly differs from the window behind it").arg(i / 2)));

    Harness ref;
    const QImage refImg = inPlace(unfocusedButton(ref, 0));
    QCOMPARE(edge, rim(refImg));
    QCOMPARE(img.pixel(4, img.height() / 2), refImg.pixel(4, refImg.height() / 2));
}

void ControlsTest::focusMarkStandsOut_data()
{
    buttonsKeepTheirLook_data();
}

// The focus mark: many pixels that change sharply in lightness when the button takes the focus.
void ControlsTest::focusMarkStandsOut()
{
    QFETCH(int, which);
    Harness h;
    QPushButton *button = unfocusedButton(h, which);
    const QImage plain = inPlace(button);
    QVERIFY(giveFocus(button));
    const QImage focused = inPlace(button);

    int marked = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (qAbs(lightness(plain.pixel(x, y)) - lightness(focused.pixel(x, y))) >= 128)
                ++marked;
    // A dotted rectangle round the caption marks about this many.
    QVERIFY2(marked >= (plain.width() + plain.height()) / 2, qPrintable(QString::number(marked)));
}

void ControlsTest::textColourStaysWithTheWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<quint32>("foreColor");
    QTest::newRow("game") << "game" << forms::colors::Red;
    QTest::newRow("instructions") << "instructions" << forms::colors::Red;
    QTest::newRow("About") << "About" << forms::colors::White;
    QTest::newRow("intro") << "intro" << forms::colors::White;
    QTest::newRow("Suggestion Cards (the default)") << "suggestions" << forms::colors::Black;
}

// The window's text colour is stored on the window, and the instructions' scroll bar keeps the
// toolkit's colours: neither the window's red nor the text box's black and blue reach it.
void ControlsTest::textColourStaysWithTheWindow()
{
    QFETCH(QString, window);
    QFETCH(quint32, foreColor);
    Harness h;
    h.startAndHandOver();
    velmora::Program &p = h.p();
    forms::Form *form = formNamed(p, window);
    form->Load();
    QCOMPARE(form->ForeColor(), foreColor);

    // Labels carry text colours of their own from the layout; no other control takes the window's.
    if (foreColor != forms::colors::Black) {
        for (QWidget *child : form->client()->findChildren<QWidget *>())
            if (!dynamic_cast<forms::Label *>(child))
                QVERIFY2(child->palette().color(QPalette::WindowText) != forms::bgrColor(foreColor),
                         child->metaObject()->className());
    }

    if (window == "instructions") {
        QScrollBar *bar = p.frmInstr().Text1->verticalScrollBar();
        const QPalette toolkit = QApplication::palette(bar);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::Window,
                                    QPalette::Button, QPalette::Base, QPalette::Light, QPalette::Dark})
                QCOMPARE(bar->palette().color(group, role), toolkit.color(group, role));
    }
}

// The instructions' scroll bar has the buttons' classic bevel: its thumb and arrow buttons are lit
// at the top edge and shadowed dark at the bottom one, so the thumb's edge stands clearly apart
// from the track beside it.
void ControlsTest::scrollBarIsBevelled()
{
    Harness h;
    gameWithTimerCard(h, openInstructions);
    QScrollBar *bar = h.p().frmInstr().Text1->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const auto part = [&](QStyle::SubControl sc) {
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, sc, bar);
    };
    const QImage img = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const struct {
        const char *name;
        QRect rect;
    } parts[] = {{"thumb", part(QStyle::SC_ScrollBarSlider)},
                 {"up arrow", part(QStyle::SC_ScrollBarSubLine)},
                 {"down arrow", part(QStyle::SC_ScrollBarAddLine)}};
    for (const auto &[name, r] : parts) {
        const int x = r.center().x();
        const int top = lightness(img.pixel(x, r.top())), bottom = lightness(img.pixel(x, r.bottom()));
        const int left = lightness(img.pixel(r.left(), r.center().y()));
        const int right = lightness(img.pixel(r.right(), r.center().y()));
        QVERIFY2(top - bottom >= 96 && left - right >= 96 && bottom < 128,
                 qPrintable(QStringLiteral("%1: edges %2 %3 %4 %5").arg(name).arg(top).arg(bottom).arg(left).arg(right)));
    }
    const QRect thumb = parts[0].rect;
    QVERIFY(thumb.bottom() + 2 < parts[2].rect.top());
    const int track = lightness(img.pixel(thumb.center().x(), thumb.bottom() + 2));
    QVERIFY2(track - lightness(img.pixel(thumb.center().x(), thumb.bottom())) >= 96, "thumb and track run together");
}

void ControlsTest::iconOnFramedWindowsOnly_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("heart");
    QTest::newRow("game") << "game" << true;
    QTest::newRow("instructions") << "instructions" << true;
    QTest::newRow("Suggestion Cards") << "suggestions" << true;
    QTest::newRow("intro") << "intro" << false;
    QTest::newRow("About") << "About" << false;
}

void ControlsTest::iconOnFramedWindowsOnly()
{
    QFETCH(QString, window);
    QFETCH(bool, heart);
    Harness h;
    h.start();
    velmora::Program &p = h.p();
    forms::Form *form = formNamed(p, window);
    form->Load();
    const QIcon icon = form->window()->windowIcon();
    QCOMPARE(!icon.isNull(), heart);
    if (heart)
        QCOMPARE(icon.availableSizes().value(0), QSize(32, 32));
}

QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
