#pragma once
// The instructions window: the read-only instructions text beside the card pile picture, opened
// by Help > Instructions on the game window and closed by its own Close button.

#include "forms/controls.h"
#include "forms/form.h"

#include <QPointer>
#include <QString>

namespace velmora {

class frmInstr : public forms::Form {
public:
    frmInstr(forms::FormRegistry &registry, forms::Services &services);

    QPointer<forms::Image> Image1;
    QPointer<forms::TextBox> Text1;
    QPointer<forms::CommandButton> Command1;

    void Command1_Click();

    // The built-in instructions text as it reads on screen: Windows-1252 decoded, one line break
    // for each CR LF.
    static QString instructionsText();

protected:
    void build() override;
    void Form_Load() override;
};

} // namespace velmora
