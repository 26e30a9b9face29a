#include "program.h"

#include <QCoreApplication>
#include <QEvent>

namespace velmora {

Program::Program(forms::Services &services)
    : svc(services),
      Mainfrm(*this),
      frmIntro(*this),
      frmAbout(*this),
      frmInstr(*this),
      frmSug(*this)
{
}

Program::~Program()
{
    // Windows unloaded last are still waiting for their deferred destruction; let it happen
    // (and their terminate handlers run) while every form object still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Program::startUp()
{
    frmIntro.Load();
    frmIntro.Show();
}

int Program::run()
{
    registry.onLastUnloaded = [] { QCoreApplication::exit(0); };
    startUp();
    if (registry.ended())
        return 0;
    return QCoreApplication::exec();
}

} // namespace velmora
