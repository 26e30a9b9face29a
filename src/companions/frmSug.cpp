#include "frmSug.h"

#include "app/program.h"

namespace velmora {

frmSug::frmSug(Program &program) : forms::Form(program.registry, program.svc), m_prog(program) {}

void frmSug::build()
{
    setClientSize(4000, 3000);
}

} // namespace velmora
