#include "qtservices.h"

#include "twips.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QTimer>

namespace forms {

namespace {

class QtTimerDriver : public TimerDriver {
public:
    explicit QtTimerDriver(std::function<void()> onFire)
    {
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
    QApplication::setStyle(new AltNavigationStyle);
}

QString promptForDisplay(const QString &prompt)
{
    QString text = prompt;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void QtMessageBox::msgBox(const QString &prompt, int style, const QString &title)
{
    QMessageBox box(style == vbExclamation ? QMessageBox::Warning : QMessageBox::Information, title,
                    promptForDisplay(prompt), QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void QtBeep::beep()
{
    QApplication::beep();
}

ClockRandom::ClockRandom() : m_gen(std::random_device{}()) {}

void ClockRandom::randomize()
{
    m_gen.seed(quint64(QDateTime::currentMSecsSinceEpoch()) ^ (quint64(std::random_device{}()) << 32));
}

double ClockRandom::rnd()
{
    // 53 random bits over 2^53: never 1.0 (a draw of 1.0 would deal an eleventh card).
    return double(m_gen() >> 11) * 0x1.0p-53;
}

double QtScreen::widthTwips()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? pixelsToTwips(s->geometry().width()) : 0.0;
}

double QtScreen::heightTwips()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? pixelsToTwips(s->geometry().height()) : 0.0;
}

} // namespace forms
