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
    // In the exit order, while every window object still exists: a window destroyed with its
    // form object would reach only the base terminate handler of a half-destroyed form.
    m_frmIntro.Unload();
    m_frmAbout.Unload();
    m_frmInstr.Unload();
    m_frmSug.Unload();
    m_Mainfrm.Unload();
    // Their deferred destruction, and so their terminate handlers, happen here too.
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
