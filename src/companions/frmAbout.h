#pragma once

#include "forms/form.h"

namespace velmora {

class Program;

class frmAbout : public forms::Form {
public:
    explicit frmAbout(Program &program);

protected:
    void build() override;

private:
    Program &m_prog;
};

} // namespace velmora
