#include "screens/clientes/contexto_clientes.h"

#include "navegador.h"
#include "services/api/api_exception.h"
#include "utils/errores.h"

namespace korvan {

QString mensajeDeError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.mensajeUsuario();
    } catch (const ErrorKorvan& e) {
        return e.mensaje();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Error desconocido.");
    }
}

bool sigueMostrada(const QWidget* pantalla) {
    if (!pantalla) return false;
    return Navegador::de(pantalla) != nullptr || pantalla->isVisible();
}

}  // namespace korvan
