#include "form.h"

#include "frameextents.h"
#include "timer.h"
#include "twips.h"
#include "x11watch.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>

namespace forms {

// Frame margins of framed windows, as the window manager last told them or framed a window, so
// a window whose own request goes unanswered still centres on its real outer size.
static QMargins s_learnedFrame;
static bool s_frameLearned = false;

class FormWindow : public QWidget {
public:
    explicit FormWindow(Form &form) : m_form(form)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            // Only what the user sees: Qt may move the focus of a hidden window on its own.
            if (now && now->window() == this && isVisible() && !qobject_cast<QMenuBar *>(now))
                m_lastFocus = now;
        });
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        e->ignore();
        if (!m_form.unloading())
            m_form.closeRequested();
    }
    bool event(QEvent *e) override
    {
        const bool handled = QWidget::event(e);
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            m_form.frameMaybeKnown();
            if (e->type() == QEvent::Show)
                giveBackFocus();
            break;
        case QEvent::WindowActivate:
            giveBackFocus();
            break;
        default:
            break;
        }
        return handled;
    }

private:
    // A window shown or activated again has the focus on the control that last had it, whatever
    // window was in front meanwhile.
    void giveBackFocus()
    {
        QWidget *w = m_lastFocus;
        // In the menu bar's keyboard mode the bar keeps the focus; leaving the mode gives it back.
        if (!w || !w->isVisible() || !w->isEnabled() || qobject_cast<QMenuBar *>(focusWidget()))
            return;
        if (focusWidget() != w)
            w->setFocus(Qt::ActiveWindowFocusReason);
    }

    Form &m_form;
    QPointer<QWidget> m_lastFocus;
};

// The menu bar's keyboard mode (Alt pressed and released, the first title lit). A command's access
// key runs a command that sits on the bar itself, as it opens a menu; Qt would only highlight it.
// Every way out leaves the mode as Esc does, so that Qt's own record of it stays true and the next
// Alt enters it again: a command run from it, and a click anywhere in the window (Qt leaves the
// mode on a click only where the click takes the focus or opens a menu).
class MenuBarKeyboardMode : public QObject {
public:
    explicit MenuBarKeyboardMode(QMenuBar *bar) : QObject(bar), m_bar(bar), m_clicks(*this)
    {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            qApp->installEventFilter(&m_clicks);
            return false;
        case QEvent::FocusOut:
            qApp->removeEventFilter(&m_clicks);
            return false;
        case QEvent::KeyPress:
            return commandKey(static_cast<QKeyEvent *>(event));
        default:
            return false;
        }
    }

private:
    bool commandKey(const QKeyEvent *key)
    {
        if (key->modifiers() != Qt::NoModifier || !m_bar->hasFocus())
            return false;
        for (QAction *action : m_bar->actions()) {
            if (action->menu() || !action->isEnabled() || !action->isVisible())
                continue;
            if (QKeySequence::mnemonic(action->text()) == QKeySequence(Qt::ALT | Qt::Key(key->key()))) {
                leave();
                action->trigger();
                return true;
            }
        }
        return false;
    }

    void leave()
    {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(m_bar, &esc);
    }

    // Watches the whole application while the bar has the focus.
    class Clicks : public QObject {
    public:
        explicit Clicks(MenuBarKeyboardMode &mode) : m_mode(mode) {}

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::MouseButtonPress || !m_mode.m_bar->hasFocus())
                return false;
            auto *w = qobject_cast<QWidget *>(watched);
            if (!w || w->window() != m_mode.m_bar->window())
                return false;
            // A title under the pointer opens its menu as usual.
            const QPoint at = m_mode.m_bar->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            if (w != m_mode.m_bar || !m_mode.m_bar->actionAt(at))
                m_mode.leave();
            return false;
        }

    private:
        MenuBarKeyboardMode &m_mode;
    };

    QMenuBar *m_bar;
    Clicks m_clicks;
};

void FormRegistry::formLoaded(Form *)
{
    ++m_loaded;
}

void FormRegistry::formUnloaded(Form *)
{
    if (--m_loaded == 0) {
        m_ended = true;
        if (onLastUnloaded)
            onLastUnloaded();
    }
}

Form::Form(FormRegistry &registry, Services &services) : svc(services), m_registry(registry) {}

Form::~Form()
{
    delete m_window.data();
}

void Form::Load()
{
    if (m_window)
        return;
    watchX11Events();
    m_window = new FormWindow(*this);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    m_window->setFont(defaultFont());
    m_client = new QWidget(m_window);
    m_client->setAutoFillBackground(true);
    m_menuBar = nullptr;
    m_borderless = false;
    m_foreColor = colors::Black; // the toolkit's default window text
    m_centred = false;
    m_frameKnown = false;
    build();

    const int menuH = menuBarHeight();
    const int w = twipsToPixels(m_clientWidth);
    const int h = twipsToPixels(m_clientHeight);
    if (m_menuBar)
        m_menuBar->setGeometry(0, 0, w, menuH);
    m_client->setGeometry(0, menuH, w, h);
    m_window->setFixedSize(w, menuH + h);
    applyPosition();
    // With the frame known before the first show, the load handler centres on the real outer
    // size and the window does not move once the window manager has framed it.
    if (!m_borderless)
        if (const auto frame = requestFrameExtents(m_window))
            learnFrame(*frame);

    connect(m_window, &QObject::destroyed, this, [this] {
        ++m_terminateCount;
        Form_Terminate();
    });
    ++m_loadCount;
    m_registry.formLoaded(this);
    Form_Load();
}

bool Form::Visible()
{
    Load();
    return m_window->isVisible();
}

void Form::Show()
{
    // A request to show a window whose own unload is under way is dropped: it must not come back.
    if (m_unloading)
        return;
    Load();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void Form::Hide()
{
    if (m_unloading)
        return;
    Load();
    m_window->hide();
}

void Form::Unload()
{
    if (!m_window || m_unloading)
        return;
    m_unloading = true;
    int cancel = 0;
    Form_Unload(cancel);
    // Nothing here cancels an unload.
    QWidget *w = m_window;
    m_window = nullptr;
    m_client = nullptr;
    m_menuBar = nullptr;
    // Timers end with their window at once, even though the Qt window goes a moment later.
    for (QObject *child : w->children())
        if (auto *t = dynamic_cast<Timer *>(child))
            t->setEnabled(false);
    w->hide();
    w->deleteLater();
    m_unloading = false;
    m_registry.formUnloaded(this);
}

QWidget *Form::window() const
{
    return m_window.data();
}

QMargins Form::frameMargins() const
{
    if (m_borderless)
        return {};
    if (m_frameKnown)
        return m_frame;
    return s_frameLearned ? s_learnedFrame : QMargins();
}

int Form::menuBarHeight() const
{
    return m_menuBar ? m_menuBar->sizeHint().height() : 0;
}

float Form::Left()
{
    Load();
    return m_left;
}

float Form::Top()
{
    Load();
    return m_top;
}

float Form::Width()
{
    Load();
    const QMargins m = frameMargins();
    return m_clientWidth + float(pixelsToTwips(m.left() + m.right()));
}

float Form::Height()
{
    Load();
    const QMargins m = frameMargins();
    return m_clientHeight + float(pixelsToTwips(menuBarHeight() + m.top() + m.bottom()));
}

void Form::setLeft(float twips)
{
    Load();
    m_left = twips;
    m_centred = false;
    applyPosition();
}

void Form::setTop(float twips)
{
    Load();
    m_top = twips;
    m_centred = false;
    applyPosition();
}

void Form::centre(CentreOrder order)
{
    auto top = [this] { setTop(float((svc.screen->heightTwips() - double(Height())) / 2.0)); };
    auto left = [this] { setLeft(float((svc.screen->widthTwips() - double(Width())) / 2.0)); };
    if (order == CentreOrder::TopFirst) {
        top();
        left();
    } else {
        left();
        top();
    }
    m_centred = true;
    m_centreOrder = order;
}

void Form::applyPosition()
{
    if (m_window)
        m_window->move(twipsToPixels(m_left), twipsToPixels(m_top));
}

void Form::frameMaybeKnown()
{
    if (!m_window || m_frameKnown || m_borderless || !m_window->isVisible())
        return;
    const QRect inner = m_window->geometry();
    const QRect outer = m_window->frameGeometry();
    if (inner == outer)
        return;
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QMargins assumed = frameMargins();
    learnFrame(frame);
    // The window manager framed the window only now; a window centred on a guessed frame is
    // centred again on the real one.
    if (m_centred && assumed != frame)
        QTimer::singleShot(0, this, [this] {
            if (m_window && m_centred)
                centre(m_centreOrder);
        });
}

void Form::learnFrame(const QMargins &frame)
{
    m_frame = frame;
    m_frameKnown = true;
    s_learnedFrame = frame;
    s_frameLearned = true;
}

void Form::setCaption(const QString &caption)
{
    m_window->setWindowTitle(caption);
}

void Form::setClientSize(float widthTwips, float heightTwips)
{
    m_clientWidth = widthTwips;
    m_clientHeight = heightTwips;
}

void Form::setLayoutPosition(float leftTwips, float topTwips)
{
    m_left = leftTwips;
    m_top = topTwips;
}

void Form::setBorderless()
{
    m_borderless = true;
    // Borderless windows of this program have no task-bar button either.
    m_window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

void Form::setBackColor(quint32 bgr)
{
    // Only the client area: the menu bar keeps the toolkit's own colours.
    QPalette p = m_client->palette();
    p.setColor(QPalette::Window, bgrColor(bgr));
    m_client->setPalette(p);
}

quint32 Form::ForeColor()
{
    Load();
    return m_foreColor;
}

void Form::setForeColor(quint32 bgr)
{
    m_foreColor = bgr;
}

void Form::setIcon(const QIcon &icon)
{
    m_window->setWindowIcon(icon);
}

QMenuBar *Form::createMenuBar()
{
    m_menuBar = new QMenuBar(m_window);
    m_menuBar->setNativeMenuBar(false);
    new MenuBarKeyboardMode(m_menuBar);
    return m_menuBar;
}

} // namespace forms
