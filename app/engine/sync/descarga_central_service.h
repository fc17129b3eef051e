#pragma once

// The pull side of synchronisation: refreshes the local tables of every module from the web API
// in a fixed order, each module through its own download. It runs after a login and after a
// silent session restore (the full set of steps) and every 300 s and when the network returns
// (the incremental set, without the instrument catalogue and the personal documents).
//
// One download runs at a time per synchronisation context: a call while one runs returns at
// once, without waiting for it. A download started for one user stops at the next step
// boundary once that user signed out or another signed in. A failing step is logged and
// recorded, and the next one runs; the errors of the run are published on the context
// (`ultimosErrores`, masked) when it ends. Only what fails outside the steps (a holder that
// cannot be looked up) reaches the caller.
//
// Each step holds the push engine (the context's suspension) from before its fetch until it has
// written: passes run between steps only. A pass asked for while a step held the engine is asked
// for again (the context's send-now notice) when the download ends.

#include "sync/paso_descarga.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace korvan {

class ContextoSincronizacion;

// What a download works with: the context that keeps its running flag and last errors, and the
// holders its steps reach, looked up at its start (the modules' descriptors name the type of
// each step's holder, sync/modulos_sincronizacion.cpp). The user directory (`UserProvider`) is
// always needed; a step whose holder is missing stops the download before it starts unless the
// step is optional, in which case it is left out (a warning names it where the run would have
// taken it: the root places every holder, so only a wiring fault leaves one out).
struct ModulosDescarga {
    QPointer<ContextoSincronizacion> contexto;
    TitularesDescarga titulares{};
};

class DescargaCentralService {
public:
    // The download over the holders given by the caller, its steps those of the modules'
    // descriptors in their order. The application's root reaches it through its synchronisation
    // link, with its registry as the lookup of the holders.
    static QCoro::Task<> ejecutarCon(ModulosDescarga modulos, bool completa = true);
};

}  // namespace korvan
