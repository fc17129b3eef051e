/*
 * Keeps the periodic-download handler in a function-local static created on first use; the getter
 * reads it, the setter replaces it.
 */
#include "sync/descarga_periodica.h"

namespace korvan {

namespace {
ManejadorDescargaPeriodica& manejador() {
    static ManejadorDescargaPeriodica m;
    return m;
}
}  // namespace

const ManejadorDescargaPeriodica& descargaPeriodica() { return manejador(); }

void establecerDescargaPeriodica(ManejadorDescargaPeriodica nuevo) { manejador() = std::move(nuevo); }

}  // namespace korvan
