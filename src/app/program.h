#pragma once
// The program: its five windows, each one object for the whole run, and the start-up routine.
// Each window is handed the others it shows or unloads as plain forms; none of them sees this.

#include "companions/frmAbout.h"
#include "companions/frmInstr.h"
#include "companions/frmIntro.h"
#include "companions/frmSug.h"
#include "forms/form.h"
#include "forms/services.h"
#include "game/Mainfrm.h"

namespace velmora {

class Program {
public:
    explicit Program(forms::Services &services);
    // Windows still loaded go as at the exit, before any window object is destroyed.
    ~Program();

    // Creates the intro window (whose load brings up the game window, hidden) and shows it.
    void startUp();
    // startUp(), then the event loop until no window is loaded. Returns the exit status.
    int run();

    forms::FormRegistry &registry() { return m_registry; }
    velmora::Mainfrm &Mainfrm() { return m_Mainfrm; }
    velmora::frmIntro &frmIntro() { return m_frmIntro; }
    velmora::frmAbout &frmAbout() { return m_frmAbout; }
    velmora::frmInstr &frmInstr() { return m_frmInstr; }
    velmora::frmSug &frmSug() { return m_frmSug; }

private:
    forms::FormRegistry m_registry;
    velmora::Mainfrm m_Mainfrm;
    velmora::frmIntro m_frmIntro;
    velmora::frmAbout m_frmAbout;
    velmora::frmInstr m_frmInstr;
    velmora::frmSug m_frmSug;
};

} // namespace velmora
