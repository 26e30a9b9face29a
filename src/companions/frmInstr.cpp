#include "frmInstr.h"

#include "app/program.h"

namespace velmora {

frmInstr::frmInstr(Program &program) : forms::Form(program.registry, program.svc), m_prog(program) {}

void frmInstr::build()
{
    setClientSize(4000, 3000);
}

} // namespace velmora
