#pragma once

#include <qcoro/qcorotask.h>

namespace korvan {

// Proof for the update installer that the new version came up: when KORVAN_UPDATE_CONFIRM_FILE
// and KORVAN_UPDATE_TOKEN are both set and not empty, the token is written to a temporary file
// beside the confirmation file and renamed onto it. At most once per object (the root object
// places the application's one); without the two variables nothing happens (and a later call
// looks again).
class ConfirmacionArranqueWindows {
public:
    // Fails with ErrorEstado when a confirmation with another token is found, or with Fallo
    // when the file cannot be written; the temporary file is removed on failure. The object must
    // outlive the call.
    QCoro::Task<> confirmarArranque();

private:
    bool _confirmado = false;
};

}  // namespace korvan
