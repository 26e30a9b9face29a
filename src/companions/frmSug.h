#pragma once
// The Suggestion Cards window: a card pile of its own whose clicks turn up three suggestion
// panels in a fixed cycle, a Shuffle Cards button that puts them back and picks where the cycle
// starts, a Back button to the game window and a Help menu of two message boxes.

#include "forms/controls.h"
#include "forms/form.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace velmora {

class frmSug : public forms::Form {
public:
    frmSug(forms::FormRegistry &registry, forms::Services &services, forms::Form &game);

    // Controls, named as in the layout; they exist while the window is loaded.
    QPointer<forms::CommandButton> Command2, Command1;
    QPointer<forms::Image> Image1;
    QPointer<forms::Label> Label3, Label2, Label1;
    QPointer<forms::Image> Image2;
    QPointer<QMenu> mnuHelp;
    QPointer<QAction> mnuInstruct, mnuAbout;

    // The panel the next click on the pile shows: 1, 2 or 3.
    qint16 SugNum = 0;

    // Event handlers.
    void Command1_Click(); // Back
    void Command2_Click(); // Shuffle Cards
    void Image1_Click();   // the card pile
    void mnuInstruct_Click();
    void mnuAbout_Click();

protected:
    void build() override;
    void Form_Load() override;
    void Form_Unload(int &Cancel) override;

private:
    // The game window: the only other window this one shows or reads.
    forms::Form &Mainfrm;
};

} // namespace velmora
