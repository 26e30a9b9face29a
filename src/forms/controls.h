#pragma once
// The controls the windows are built from. Each keeps its position and size in twips exactly as
// a handler set them (so a position reads back unchanged) and draws at 15 twips per pixel.

#include "twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace forms {

// The toolkit's classic bevelled look (Qt's "Windows" style): the face of every button of the
// program, message boxes' included, and of the instructions' scroll bar.
QStyle *classicStyle();

template <class Base>
class Control : public Base {
public:
    using Base::Base;

    float Left() const { return m_left; }
    float Top() const { return m_top; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    void setLeft(float v) { m_left = v; place(); }
    void setTop(float v) { m_top = v; place(); }
    void Move(float left, float top, float width, float height)
    {
        m_left = left;
        m_top = top;
        m_width = width;
        m_height = height;
        place();
    }

    // The control's own visible flag, whether or not its container shows.
    bool Visible() const { return !this->isHidden(); }
    void setVisibleFlag(bool v) { this->setVisible(v); }

private:
    void place()
    {
        const int x = twipsToPixels(m_left);
        const int y = twipsToPixels(m_top);
        this->setGeometry(x, y, twipsToPixels(m_left + m_width) - x, twipsToPixels(m_top + m_height) - y);
    }

    float m_left = 0, m_top = 0, m_width = 0, m_height = 0;
};

// A label with an opaque background; its text wraps at its width and starts at the top.
class Label : public Control<QLabel> {
public:
    enum class Border { None, FixedSingle };
    Label(QWidget *parent, quint32 backColor, Border border, Qt::Alignment horizontal);

    QString Caption() const { return text(); }
    void setCaption(const QString &s) { setText(s); }
    quint32 BackColor() const { return m_back; }
    void setBackColor(quint32 bgr);
    void setForeColor(quint32 bgr);

private:
    quint32 m_back;
};

// An image box: shows its picture at the picture's own size from the top left corner, or
// stretched over the box, and reports clicks. The second press of a double click is a
// double-click event, not a click, so a double click is one Click.
class Image : public Control<QWidget> {
public:
    Image(QWidget *parent, const QPixmap &picture, bool stretch);

    const QPixmap &Picture() const { return m_picture; }
    void setPicture(const QPixmap &p);
    bool Stretch() const { return m_stretch; }

    std::function<void()> Click;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;

private:
    QPixmap stretched() const;

    QPixmap m_picture;
    bool m_stretch;
    bool m_pressed = false;
};

// A command button. It has no double-click event: each press is a click. Enter or Space presses
// it while it has the focus, and it is never a default or cancel button. It keeps the toolkit's
// button look whatever the colours of the window it stands on.
class CommandButton : public Control<QPushButton> {
public:
    CommandButton(QWidget *parent, const QString &caption);
    QString Caption() const { return text(); }

protected:
    void keyPressEvent(QKeyEvent *) override;
    void paintEvent(QPaintEvent *) override;
};

// A frame: a captioned container whose children are placed relative to its own corner.
class Frame : public Control<QGroupBox> {
public:
    Frame(QWidget *parent, const QString &caption, quint32 backColor);
    quint32 BackColor() const { return m_back; }
    void setBackColor(quint32 bgr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    quint32 m_back;
};

// A read-only multi-line text box with a vertical scroll bar only. Its colours are those of the
// text; the scroll bar keeps the toolkit's own colours and has the buttons' bevelled look.
class TextBox : public Control<QPlainTextEdit> {
public:
    TextBox(QWidget *parent, quint32 backColor, quint32 foreColor);
    QString Text() const { return toPlainText(); }
};

} // namespace forms
