#pragma once
// The program: its five windows, each one object for the whole run, and the start-up routine.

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
    ~Program();

    // Creates the intro window (whose load brings up the game window, hidden) and shows it.
    void startUp();
    // startUp(), then the event loop until no window is loaded. Returns the exit status.
    int run();

    forms::Services &svc;
    forms::FormRegistry registry;
    velmora::Mainfrm Mainfrm;
    velmora::frmIntro frmIntro;
    velmora::frmAbout frmAbout;
    velmora::frmInstr frmInstr;
    velmora::frmSug frmSug;
};

} // namespace velmora
