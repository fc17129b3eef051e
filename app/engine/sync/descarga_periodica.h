#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace korvan {

// The periodic download: one incremental central download through the frame's current screen,
// run by the connectivity service every 300 s and when the network returns. The entry point
// installs it; it does nothing before the frame exists. GUI thread only.
using ManejadorDescargaPeriodica = std::function<QCoro::Task<>()>;
const ManejadorDescargaPeriodica& descargaPeriodica();
// Installs the handler (an empty function removes it).
void establecerDescargaPeriodica(ManejadorDescargaPeriodica manejador);

}  // namespace korvan
