#pragma once

#include "forms/form.h"

namespace velmora {

class Program;

class frmInstr : public forms::Form {
public:
    explicit frmInstr(Program &program);

protected:
    void build() override;

private:
    Program &m_prog;
};

} // namespace velmora
