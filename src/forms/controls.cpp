#include "controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStylePainter>
#include <QStyleOptionGroupBox>

namespace forms {

// Whatever the application's own style.
QStyle *classicStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Windows"));
        style->setParent(qApp);
    }
    return style;
}

static void setRole(QWidget *w, QPalette::ColorRole role, quint32 bgr)
{
    QPalette p = w->palette();
    p.setColor(role, bgrColor(bgr));
    w->setPalette(p);
}

// Every colour of the control is set on the control itself, from the toolkit's palette, so no
// colour of its window or container (a black background, a red text colour) reaches it.
static void keepToolkitColours(QWidget *w)
{
    QPalette p = QApplication::palette(w);
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            if (role != QPalette::NoRole)
                p.setBrush(group, role, p.brush(group, role));
        }
    }
    w->setPalette(p);
}

Label::Label(QWidget *parent, quint32 backColor, Border border, Qt::Alignment horizontal)
    : Control<QLabel>(parent), m_back(backColor)
{
    setAutoFillBackground(true);
    setBackColor(backColor);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAlignment(horizontal | Qt::AlignTop);
    if (border == Border::FixedSingle) {
        setFrameShape(QFrame::Box);
        setFrameShadow(QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
    setFocusPolicy(Qt::NoFocus);
}

void Label::setBackColor(quint32 bgr)
{
    m_back = bgr;
    setRole(this, QPalette::Window, bgr);
}

void Label::setForeColor(quint32 bgr)
{
    setRole(this, QPalette::WindowText, bgr);
}

Image::Image(QWidget *parent, const QPixmap &picture, bool stretch)
    : Control<QWidget>(parent), m_picture(picture), m_stretch(stretch)
{
    setFocusPolicy(Qt::NoFocus);
}

void Image::setPicture(const QPixmap &p)
{
    m_picture = p;
    update();
}

void Image::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    const QPixmap picture = m_stretch ? stretched() : m_picture;
    // A picture made for another pixel density is resampled, not doubled or decimated.
    if (picture.devicePixelRatio() != devicePixelRatioF())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, picture);
}

// Scaled once per picture and size, not on every repaint: the About heart swaps between two
// pictures at every step of its flight. Scaled to the box's device pixels, so a 2x screen gets
// a 2x picture's detail instead of a 1x copy blown up again.
QPixmap Image::stretched() const
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    const QString key = QStringLiteral("forms::Image %1 %2x%3 @%4")
                            .arg(m_picture.cacheKey())
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(dpr);
    QPixmap scaled;
    if (!QPixmapCache::find(key, &scaled)) {
        scaled = m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(dpr);
        QPixmapCache::insert(key, scaled);
    }
    return scaled;
}

void Image::mousePressEvent(QMouseEvent *e)
{
    m_pressed = e->button() == Qt::LeftButton;
}

void Image::mouseReleaseEvent(QMouseEvent *e)
{
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    if (click && Click)
        Click();
}

// The second press of a double click: no click, and no press for the release after it.
void Image::mouseDoubleClickEvent(QMouseEvent *)
{
    m_pressed = false;
}

CommandButton::CommandButton(QWidget *parent, const QString &caption)
    : Control<QPushButton>(caption, parent)
{
    // Qt's auto-default would also draw a default-button frame; Enter is handled below instead.
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    keepToolkitColours(this);
    setStyle(classicStyle());
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The focused button wears a dark ring round its bevel as well as the dotted rectangle.
    if (hasFocus())
        option.features |= QStyleOptionButton::DefaultButton | QStyleOptionButton::AutoDefaultButton;
    painter.drawControl(QStyle::CE_PushButton, option);
}

void CommandButton::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    Control<QPushButton>::keyPressEvent(e);
}

Frame::Frame(QWidget *parent, const QString &caption, quint32 backColor)
    : Control<QGroupBox>(caption, parent), m_back(backColor)
{
    setAutoFillBackground(true);
    setBackColor(backColor);
    setFocusPolicy(Qt::NoFocus);
}

void Frame::setBackColor(quint32 bgr)
{
    m_back = bgr;
    setRole(this, QPalette::Window, bgr);
    update();
}

void Frame::paintEvent(QPaintEvent *)
{
    // An etched border with the caption let into its top edge, filled with the frame's colour.
    QPainter p(this);
    p.fillRect(rect(), bgrColor(m_back));
    const QFontMetrics fm(font());
    const int captionMid = title().isEmpty() ? 0 : fm.height() / 2;
    QRect box = rect().adjusted(0, captionMid, -1, -1);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawRect(box.adjusted(1, 1, 0, 0));
    if (!title().isEmpty()) {
        const QString text = QString(title()).remove(QLatin1Char('&'));
        const QRect textRect(8, 0, fm.horizontalAdvance(text) + 4, fm.height());
        p.fillRect(textRect, bgrColor(m_back));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(textRect, Qt::AlignCenter, text);
    }
}

TextBox::TextBox(QWidget *parent, quint32 backColor, quint32 foreColor)
    : Control<QPlainTextEdit>(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette p = palette();
    p.setColor(QPalette::Base, bgrColor(backColor));
    p.setColor(QPalette::Text, bgrColor(foreColor));
    setPalette(p);
    keepToolkitColours(verticalScrollBar());
    verticalScrollBar()->setStyle(classicStyle());
}

} // namespace forms
