#pragma once
// A window of the program. The Form object lives for the whole run; the Qt window behind it
// exists only while the form is loaded. Using a form that is not loaded (reading its visible
// flag, showing or hiding it) loads it first and runs its load handler; unloading never
// creates one. The Qt window is destroyed only after the handler that unloaded it has returned,
// so a handler may unload its own window and run on.

#include "services.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMenuBar;

namespace forms {

class Form;

// Counts loaded forms; the program ends when none is left (not when the last one is hidden).
class FormRegistry {
public:
    void formLoaded(Form *f);
    void formUnloaded(Form *f);
    int loadedCount() const { return m_loaded; }
    bool ended() const { return m_ended; }

    std::function<void()> onLastUnloaded;

private:
    int m_loaded = 0;
    bool m_ended = false;
};

class FormWindow;

class Form : public QObject {
public:
    Form(FormRegistry &registry, Services &services);
    ~Form() override;

    bool isLoaded() const { return m_window != nullptr; }
    void Load();
    bool Visible();
    void Show();
    void Hide();
    void Unload();

    // Outer position and size in twips (frame, title bar and menu bar included).
    float Left();
    float Top();
    float Width();
    float Height();
    void setLeft(float twips);
    void setTop(float twips);

    // The centring rule: (screen - window) / 2, top or left first as the window's handler does it.
    enum class CentreOrder { TopFirst, LeftFirst };
    void centre(CentreOrder order);

    // The window's text colour (0x00BBGGRR). Nothing is drawn with it on the window itself, and it
    // colours none of the window's controls: each control has a text colour of its own.
    quint32 ForeColor();

    QWidget *window() const;
    QWidget *client() const { return m_client; }
    QMenuBar *menuBar() const { return m_menuBar; }
    int loadCount() const { return m_loadCount; }
    int terminateCount() const { return m_terminateCount; }
    bool unloading() const { return m_unloading; }

    Services &svc;

protected:
    // Builds the layout into a fresh window: caption, size, colours, controls, menus. The form's
    // variables are set back to their values at creation here too.
    virtual void build() = 0;
    virtual void Form_Load() {}
    virtual void Form_Unload(int &Cancel) { Q_UNUSED(Cancel); }
    virtual void Form_Terminate() {}
    // A close request from the title bar or the system; it unloads the form.
    virtual void closeRequested() { Unload(); }

    // Layout helpers for build().
    void setCaption(const QString &caption);
    void setClientSize(float widthTwips, float heightTwips);
    void setLayoutPosition(float leftTwips, float topTwips);
    void setBorderless();
    void setBackColor(quint32 bgr);
    void setForeColor(quint32 bgr);
    void setIcon(const QIcon &icon);
    QMenuBar *createMenuBar();

private:
    friend class FormWindow;
    void applyPosition();
    void frameMaybeKnown();
    void learnFrame(const QMargins &frame);
    QMargins frameMargins() const;
    int menuBarHeight() const;

    FormRegistry &m_registry;
    QPointer<QWidget> m_window;
    QWidget *m_client = nullptr;
    QMenuBar *m_menuBar = nullptr;
    float m_left = 0, m_top = 0;
    float m_clientWidth = 0, m_clientHeight = 0;
    bool m_borderless = false;
    quint32 m_foreColor = 0;
    bool m_unloading = false;
    bool m_frameKnown = false;
    QMargins m_frame;
    bool m_centred = false;
    CentreOrder m_centreOrder = CentreOrder::TopFirst;
    int m_loadCount = 0;
    int m_terminateCount = 0;
};

} // namespace forms
