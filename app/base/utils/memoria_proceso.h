#pragma once

namespace korvan::memoria {

// Process-wide allocator settings, applied once at the start of main, before any thread exists.
// On glibc every pool thread would otherwise get an allocator arena of its own, whose heap grows
// and shrinks a few pages at a time: the PDF builders, which run on pool threads and make tens of
// thousands of small allocations, spent more time in those page changes than in their own work.
// One shared arena serves this program's few threads. Elsewhere it does nothing.
void ajustarAsignadorDelProceso();

}  // namespace korvan::memoria
