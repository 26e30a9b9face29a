#pragma once
// The game window: the card pile, the card panel, the end-of-deck panel, the timer panel,
// the Shuffle Cards and Exit buttons and the menu bar. It owns the game's variables.

#include "forms/controls.h"
#include "forms/form.h"
#include "forms/timer.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <array>

namespace velmora {

class Mainfrm : public forms::Form {
public:
    Mainfrm(forms::FormRegistry &registry, forms::Services &services);
    // The companion windows, which the menu opens and the exit sequence closes. They are made
    // after this window, since each of them is handed this one.
    void setCompanions(forms::Form &intro, forms::Form &about, forms::Form &instr, forms::Form &sug);

    // Controls, named as in the layout; they exist while the window is loaded.
    QPointer<forms::Timer> Timer3, Timer2, Timer1;
    QPointer<forms::CommandButton> Command2, Command1;
    QPointer<forms::Frame> Frame1;
    QPointer<forms::CommandButton> Command3;
    QPointer<forms::Label> Label3, Label2, lblEndGame, Label1;
    QPointer<forms::Image> Image2, Image1;
    QPointer<QMenu> mnuFile, mnuHelp;
    QPointer<QAction> mnuExit, mnuSuggest, mnuinfo, mnuInstruct, mnuAbout;

    // Variables of the game. str and d are used 1-based: str[1]..str[11], d[1]..d[10].
    qint16 Min = 0;
    qint16 sec = 0;
    std::array<QString, 12> str;
    std::array<qint16, 11> d{};
    qint16 num = 0;

    // Event handlers.
    void Command1_Click(); // Shuffle Cards
    void Command2_Click(); // Exit
    void Command3_Click(); // Start Timer
    void Image1_Click();   // the card pile
    void Timer1_Timer();   // countdown tick
    void Timer2_Timer();   // flash start
    void Timer3_Timer();   // flash end
    void mnuExit_Click();
    void mnuSuggest_Click();
    void mnuinfo_Click();
    void mnuInstruct_Click();
    void mnuAbout_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void build() override;
    void Form_Load() override;
    void Form_Unload(int &Cancel) override;
    void Form_Terminate() override;

private:
    void exitSequence();
    void drawPosition(int k);
    void timeDisplay();
    void accessKeyS();

    forms::Form *frmIntro = nullptr;
    forms::Form *frmAbout = nullptr;
    forms::Form *frmInstr = nullptr;
    forms::Form *frmSug = nullptr;
};

} // namespace velmora
