#include "sync/descarga_central_service.h"

#include "cola/contexto_sincronizacion.h"
#include "providers/user_provider.h"
#include "sync/modulos_sincronizacion.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <QElapsedTimer>
#include <QMap>

#include <exception>
#include <vector>

namespace korvan {

namespace {

const QString kEtiquetaDescargaCentral = QStringLiteral("DESCARGA CENTRAL: ");

// A step of this run, over the holder found for it (an optional step without one is kept, to be
// named in the log where it would have run).
struct PasoDeLaEjecucion {
    PasoDescarga paso;
    PasoPreparado preparado;
    bool permitido = true;  // the step's permission for the starting user, read once
    bool sinTitular = false;
};

std::optional<QString> idUsuarioActual(const UserProvider& usuarios) {
    const std::optional<UserModel>& actual = usuarios.usuarioActual();
    if (!actual) return std::nullopt;
    return actual->id;
}

// The steps of the modules' descriptors, in their order, each over its holder. The holders of
// the steps that are not optional are looked up first (the root creates them in that order).
// False when one of those is missing.
bool prepararPasos(const TitularesDescarga& titulares, std::vector<PasoDeLaEjecucion>& pasos) {
    const std::vector<ModuloSincronizacion>& modulos = modulosSincronizacion();
    std::vector<void*> encontrados(modulos.size(), nullptr);
    bool completos = true;
    for (const bool opcionales : {false, true}) {
        for (std::size_t i = 0; i < modulos.size(); ++i) {
            const std::optional<PasoDescarga>& paso = modulos[i].descarga;
            if (!paso || paso->opcional != opcionales) continue;
            encontrados[i] = titulares.buscar(paso->titular);
            if (!encontrados[i] && !opcionales) completos = false;
        }
    }
    for (std::size_t i = 0; i < modulos.size(); ++i) {
        if (!modulos[i].descarga) continue;
        if (encontrados[i]) {
            pasos.push_back({*modulos[i].descarga, modulos[i].descarga->preparar(encontrados[i])});
        } else {
            pasos.push_back({.paso = *modulos[i].descarga, .preparado = {}, .permitido = true, .sinTitular = true});
        }
    }
    return completos;
}

// Whether the step runs in this run.
bool correEn(const PasoDeLaEjecucion& p, const InicioDescarga& inicio) {
    return p.permitido && (!p.paso.soloCompleta || inicio.completa) && (!p.paso.conUsuario || inicio.usuario);
}

}  // namespace

QCoro::Task<> DescargaCentralService::ejecutarCon(ModulosDescarga m, bool completa) {
    const QPointer<UserProvider> usuarios = m.titulares.buscar<UserProvider>();
    std::vector<PasoDeLaEjecucion> pasos;
    const bool completos = prepararPasos(m.titulares, pasos);
    if (!m.contexto || !usuarios || !completos) throw ErrorEstado(QStringLiteral("Faltan los módulos de la descarga central."));
    if (m.contexto->descargaEnCurso()) co_return;
    const Guarda enCurso = m.contexto->iniciarDescarga();

    const InicioDescarga inicio{usuarios->usuarioActual(), completa};
    const std::optional<QString> idInicial = idUsuarioActual(*usuarios);
    QMap<QString, QString> errores;
    const int retenidasAntes = m.contexto->suspension().retenidas();
    for (PasoDeLaEjecucion& p : pasos) p.permitido = !p.paso.permiso || p.paso.permiso(*usuarios);

    if (inicio.usuario) {
        for (const PasoDeLaEjecucion& p : pasos) {
            if (!p.paso.cargaLocal || !p.permitido || p.sinTitular) continue;
            const PasoDescarga::CargaLocal& carga = *p.paso.cargaLocal;
            try {
                p.preparado.cargarLocal();
                diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("CARGA LOCAL: "), carga.nombre + QStringLiteral(" completado"));
            } catch (const TareaAbandonada&) {
                throw;
            } catch (...) {
                const QString error = diagnostico::textoDeExcepcion(std::current_exception());
                errores.insert(QStringLiteral("Carga local ") + carga.clave, error);
                diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("ERROR CARGA LOCAL ") + carga.clave.toUpper() + QStringLiteral(": "), error, {}, diagnostico::Nivel::error);
            }
        }
    }

    for (const PasoDeLaEjecucion& p : pasos) {
        if (!correEn(p, inicio)) continue;
        const QString nombre = p.paso.nombre;
        // A step this run would take but nobody placed its holder: left out, and said so.
        if (p.sinTitular) {
            diagnostico::escribir(diagnostico::categoria::sync(), kEtiquetaDescargaCentral,
                                  nombre + QStringLiteral(" no se ejecuta: falta su módulo."), {}, diagnostico::Nivel::aviso);
            continue;
        }
        // The push engine is held for the whole step: a pass that is running ends first and none
        // starts until the step has written. Otherwise a pass could send a record after the
        // step fetched the server's older copy and before it writes, and the step's guard (the
        // records that still have queued rows) would no longer see it.
        if (!m.contexto) throw TareaAbandonada();
        auto retencion = m.contexto->suspension().suspenderYEsperar();
        const Suspension motorRetenido = co_await std::move(retencion);
        // A sign-out or another user's sign-in ends the download here; what ran stays done.
        if (!usuarios) throw TareaAbandonada();
        if (idUsuarioActual(*usuarios) != idInicial) {
            diagnostico::escribir(diagnostico::categoria::sync(), kEtiquetaDescargaCentral,
                                  QStringLiteral("detenida antes de ") + nombre + QStringLiteral(": cambió el usuario."));
            break;
        }
        QElapsedTimer reloj;
        reloj.start();
        try {
            auto tarea = p.preparado.ejecutar(inicio);
            co_await std::move(tarea);
            diagnostico::escribir(diagnostico::categoria::sync(), kEtiquetaDescargaCentral, nombre + QStringLiteral(" completado en %1 ms").arg(reloj.elapsed()));
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            const QString error = diagnostico::textoDeExcepcion(std::current_exception());
            errores.insert(nombre, error);
            diagnostico::escribir(diagnostico::categoria::sync(), kEtiquetaDescargaCentral,
                                  nombre + QStringLiteral(" falló después de %1 ms: ").arg(reloj.elapsed()) + error);
        }
        if (p.paso.despues && inicio.usuario) {
            try {
                p.paso.despues(m.titulares);
            } catch (const TareaAbandonada&) {
                throw;
            } catch (...) {
                diagnostico::escribir(diagnostico::categoria::sync(), kEtiquetaDescargaCentral,
                                      QStringLiteral("lo que sigue a ") + nombre + QStringLiteral(" falló: ") +
                                          diagnostico::textoDeExcepcion(std::current_exception()),
                                      {}, diagnostico::Nivel::error);
            }
        }
    }
    if (!m.contexto) co_return;
    m.contexto->publicarErroresDescarga(std::move(errores));
    // A push that a step kept back is asked for again, as after an enqueue.
    if (m.contexto->suspension().retenidas() != retenidasAntes) m.contexto->avisarEncolado();
}

}  // namespace korvan
