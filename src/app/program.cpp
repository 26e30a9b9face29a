#include "program.h"

#include <QCoreApplication>
#include <QEvent>

namespace velmora {

Program::Program(forms::Services &services)
    : m_Mainfrm(m_registry, services),
      m_frmIntro(m_registry, services, m_Mainfrm),
      m_frmAbout(m_registry, services, m_Mainfrm),
      m_frmInstr(m_registry, services),
      m_frmSug(m_registry, services, m_Mainfrm)
{
    m_Mainfrm.setCompanions(m_frmIntro, m_frmAbout, m_frmInstr, m_frmSug);
}

Program::~Program()
{
    // Windows unloaded last are still waiting for their deferred destruction; let it happen
    // (and their terminate handlers run) while every form object still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Program::startUp()
{
    m_frmIntro.Load();
    m_frmIntro.Show();
}

int Program::run()
{
    m_registry.onLastUnloaded = [] { QCoreApplication::exit(0); };
    startUp();
    if (m_registry.ended())
        return 0;
    return QCoreApplication::exec();
}

} // namespace velmora
