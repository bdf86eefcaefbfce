// What every structure's probe is: a small value passed by copy as the last argument of an
// insertion, whose hooks the insertion calls, on a const probe, as it takes each rule. The
// programs' probes have empty hooks, so that their code is that of structures with no counters
// at all; the tools' and the tests' probes count or record. Each structure names its hooks in
// a concept of its own built on this one (`GapProbe`, `RopeProbe`).
#pragma once

#include <concepts>

template <class Probe>
concept InsertionProbe = std::copyable<Probe>;
