/*
 * Implements the platform services on Qt: interval timers on precise QTimers, modal message boxes
 * whose icons are redrawn for each screen's pixel ratio, the system beep, a 64-bit Mersenne
 * Twister random source, and the primary screen's size in twips. It also installs a proxy style
 * that turns on Alt navigation of menu bars and lights the keyboard-selected title.
 */
#include "qtservices.h"

#include "controls.h"
#include "twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>

namespace forms {

namespace {

class QtTimerDriver : public TimerDriver {
public:
    explicit QtTimerDriver(std::function<void()> onFire)
    {
        // A precise timer keeps millisecond accuracy; Qt's default coarse timers may drift by up
        // to 5% of the interval.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(onFire));
    }
    void start(int intervalMs) override { m_timer.start(intervalMs); }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<TimerDriver> QtTimerEngine::create(std::function<void()> onFire)
{
    return std::make_unique<QtTimerDriver>(std::move(onFire));
}

namespace {

class AltNavigationStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Forces the hint on, whatever the base style answers.
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // In the keyboard mode the bar has the focus and its current title is lit as an open one is;
    // the base style would draw it as plain as the others.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element == CE_MenuBarItem && item && (item->state & State_Selected) && widget && widget->hasFocus()) {
            // The caller's option is copied so that the sunken state is added only for this
            // drawing.
            QStyleOptionMenuItem lit = *item;
            lit.state |= State_Sunken;
            QProxyStyle::drawControl(element, &lit, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

void installMenuAltNavigation()
{
    // QApplication takes ownership of the style, and every widget is then drawn with it.
    QApplication::setStyle(new AltNavigationStyle);
}

QString promptForDisplay(const QString &prompt)
{
    QString text = prompt;
    // Pairs are replaced before lone returns, so "A\r\nB" gives one break ("A\nB"), not two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

namespace {

const QColor kIconShadow(0x99, 0x99, 0x99);

// The toolkit's 32 x 32 message icons, drawn on a 32-unit grid at `ratio` device pixels per unit:
// its own pictures exist at 1x only and would be blown up soft.
QPixmap messageIcon(int style, qreal ratio)
{
    // Any style other than 48 gets the information picture.
    const QStyle::StandardPixmap which =
        style == vbExclamation ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    if (ratio == 1.0)
        return QApplication::style()->standardIcon(which).pixmap(32, 32);
    // At a ratio of 1.5 this is 48 x 48 device pixels, while all drawing below stays in 32-unit
    // coordinates.
    QPixmap icon(QSize(32, 32) * ratio);
    icon.setDevicePixelRatio(ratio);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    if (style == vbExclamation) {
        const QPolygonF triangle({{14.5, 0.5}, {28.5, 28.5}, {0.5, 28.5}});
        p.setPen(Qt::NoPen);
        p.setBrush(kIconShadow);
        p.drawPolygon(triangle.translated(2, 2));
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 255, 0));
        p.drawPolygon(triangle);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(12, 9, 5, 3));
        p.drawPolygon(QPolygonF({{12, 10.5}, {17, 10.5}, {15, 21}, {14, 21}}));
        p.drawEllipse(QRectF(12.5, 22, 4, 4));
    } else {
        QPainterPath balloon;
        balloon.addEllipse(QRectF(0.5, 0.5, 29, 22.5));
        balloon.addPolygon(QPolygonF({{11, 20}, {18.5, 20}, {18.5, 29.5}}));
        balloon = balloon.simplified();
        p.setPen(Qt::NoPen);
        p.setBrush(kIconShadow);
        p.drawPath(balloon.translated(2, 2));
        p.setBrush(Qt::white);
        p.setPen(QPen(kIconShadow, 1));
        p.drawPath(balloon);
        // The lower right half of the outline is black, as if lit from the top left.
        p.setClipRegion(QRegion(QPolygon({{0, 22}, {27, 0}, {32, 0}, {32, 32}, {0, 32}})));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(balloon);
        p.setClipping(false);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 255));
        p.drawEllipse(QRectF(12, 4, 6, 4));
        p.drawRect(QRectF(11, 10, 7, 1));
        p.drawRect(QRectF(13, 10, 5, 10));
        p.drawRect(QRectF(11, 19, 9, 1));
    }
    return icon;
}

class ClassicMessageBox : public QMessageBox {
public:
    ClassicMessageBox(const QString &prompt, int style, const QString &title, QWidget *parent)
        : QMessageBox(style == vbExclamation ? Warning : Information, title, promptForDisplay(prompt), Ok, parent),
          m_style(style)
    {
        // Each button loses its icon and takes classicStyle().
        for (QAbstractButton *button : buttons()) {
            button->setIcon(QIcon());
            button->setStyle(classicStyle());
        }
        // Drawn here so the box has an icon even before it is shown; later calls redraw only if
        // the ratio has changed.
        drawIcon();
    }

protected:
    // Only now is the screen known for sure.
    void showEvent(QShowEvent *e) override
    {
        drawIcon();
        QMessageBox::showEvent(e);
    }
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ScreenChangeInternal)
            drawIcon();
        return QMessageBox::event(e);
    }

private:
    void drawIcon()
    {
        // m_ratio starts at 0, so the first call always draws. Moving from a 1.0 screen to a 2.0
        // screen redraws at 64 x 64 device pixels; a move to a screen with the same ratio draws
        // nothing.
        const qreal ratio = devicePixelRatioF();
        if (ratio != m_ratio)
            setIconPixmap(messageIcon(m_style, ratio));
        m_ratio = ratio;
    }

    int m_style;
    qreal m_ratio = 0;
};

} // namespace

std::unique_ptr<QMessageBox> messageBox(const QString &prompt, int style, const QString &title, QWidget *parent)
{
    return std::make_unique<ClassicMessageBox>(prompt, style, title, parent);
}

void QtMessageBox::msgBox(const QString &prompt, int style, const QString &title)
{
    // The box lives only until exec() returns. When no window is active, the parent is null and
    // the box has no parent.
    messageBox(prompt, style, title, QApplication::activeWindow())->exec();
}

void QtBeep::beep()
{
    QApplication::beep();
}

ClockRandom::ClockRandom() : m_gen(std::random_device{}()) {}

void ClockRandom::randomize()
{
    // The clock's milliseconds fill the low bits and a random_device draw is XORed into the high
    // 32, so the seed does not rest on the clock alone.
    m_gen.seed(quint64(QDateTime::currentMSecsSinceEpoch()) ^ (quint64(std::random_device{}()) << 32));
}

// The largest possible value is (2^53 - 1) / 2^53, just under 1.
double ClockRandom::rnd()
{
    // 53 random bits over 2^53: never 1.0 (a draw of 1.0 would deal an eleventh card).
    return double(m_gen() >> 11) * 0x1.0p-53;
}

double QtScreen::widthTwips()
{
    // Only the primary screen is measured; the result is 0 when there is none. A 1920-pixel width
    // gives 28800 twips.
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? pixelsToTwips(s->geometry().width()) : 0.0;
}

double QtScreen::heightTwips()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? pixelsToTwips(s->geometry().height()) : 0.0;
}

} // namespace forms
