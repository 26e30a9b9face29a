#include "fakes.h"

#include "forms/qtservices.h"

namespace testing {

double ScriptedRandom::rnd()
{
    ++draws;
    if (!script.empty()) {
        const double r = script.front();
        script.pop_front();
        return r;
    }
    // splitmix64, top 53 bits: uniform in [0, 1).
    quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) * 0x1.0p-53;
}

Harness::Harness() : program(std::make_unique<velmora::Program>(services))
{
    // The menu bars' keyboard mode, as main() sets it up.
    static const bool altNavigation = (forms::installMenuAltNavigation(), true);
    Q_UNUSED(altNavigation);
}

Harness::~Harness()
{
    program.reset();
    flushDeferredDeletes();
}

void Harness::start()
{
    program->startUp();
}

void Harness::startAndHandOver()
{
    start();
    advance(6000);
}

} // namespace testing
