#pragma once

#include "forms/form.h"

namespace velmora {

class Program;

class frmSug : public forms::Form {
public:
    explicit frmSug(Program &program);

protected:
    void build() override;

private:
    Program &m_prog;
};

} // namespace velmora
