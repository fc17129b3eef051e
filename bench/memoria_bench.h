#pragma once

// The peak of resident memory of one step, for the memory benchmarks: the kernel's high-water
// mark (VmHWM), reset before the step (/proc/self/clear_refs), less the resident size at the
// step's start, once the allocator has handed back what earlier steps freed (else a step that
// reuses that memory shows no peak at all). Linux only.

#include <malloc.h>

#include <fstream>
#include <sstream>
#include <string>

namespace korvan::bench {

// A field of /proc/self/status in kB; -1 when it cannot be read.
inline long kbDeEstado(const std::string& campo) {
    std::ifstream estado("/proc/self/status");
    std::string linea;
    while (std::getline(estado, linea)) {
        if (linea.rfind(campo + ":", 0) != 0) continue;
        std::istringstream valor(linea.substr(campo.size() + 1));
        long kb = -1;
        valor >> kb;
        return kb;
    }
    return -1;
}

// Sets the high-water mark back to the resident size now.
inline bool reiniciarPico() {
    std::ofstream limpiar("/proc/self/clear_refs");
    limpiar << "5";
    limpiar.flush();
    return limpiar.good();
}

// Whether peaks can be measured here.
inline bool picoMedible() { return reiniciarPico() && kbDeEstado("VmHWM") >= 0; }

// The peak above the resident size at the start of `paso`, in MB.
template <class Paso>
double picoMb(Paso paso) {
    malloc_trim(0);
    reiniciarPico();
    const long antes = kbDeEstado("VmRSS");
    paso();
    return static_cast<double>(kbDeEstado("VmHWM") - antes) / 1024.0;
}

}  // namespace korvan::bench
