#include "frmAbout.h"

#include "app/program.h"

namespace velmora {

frmAbout::frmAbout(Program &program) : forms::Form(program.registry, program.svc), m_prog(program) {}

void frmAbout::build()
{
    setClientSize(4000, 3000);
}

} // namespace velmora
