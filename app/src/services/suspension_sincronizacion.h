#pragma once

#include <qcoro/qcorotask.h>

namespace korvan {

// Process-wide suspension of sending, shared by everybody who must keep the push engine still
// for a while (a change of the active queue user, the laboratory intake). It is a counter, not a
// flag: each `suspender` adds one, each `reanudar` removes one, and sending is allowed only at
// zero, so two overlapping suspensions cannot end each other early.
//
// The push engine brackets every pass with `iniciarPasada` / `terminarPasada`, starts no pass
// and stops before its next operation while `estaSuspendida`; `suspenderYEsperar` suspends and
// then waits for the pass that is running, if any.
class SuspensionSincronizacion {
public:
    SuspensionSincronizacion() = delete;

    static void suspender();
    // Ends one suspension; a call without a matching `suspender` changes nothing.
    static void reanudar();
    static bool estaSuspendida();
    static int suspensiones();

    static void iniciarPasada();
    static void terminarPasada();
    static bool pasadaEnCurso();
    // Returns once no pass is running (at once when none is).
    static QCoro::Task<> esperarPasada();

    // `suspender`, then `esperarPasada`: when it returns, nothing is being sent.
    static QCoro::Task<> suspenderYEsperar();
};

}  // namespace korvan
