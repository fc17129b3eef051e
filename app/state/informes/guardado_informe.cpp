/*
 * Runs the report form's final save as one coroutine: it checks the form, reserves ids and writes
 * the draft, then writes the report, each block's catalogue instrument, handled instrument and
 * photos, then the parts used, write-offs and consumption together, then the service, the
 * receiver's signature and the PDF sheet. PasosGuardado wraps the form state with the
 * collaborators and dialogs, and checks after each wait that the state still exists and the form
 * is still shown; if not, TareaAbandonada ends the save as abandoned. MarcaGuardando keeps the
 * form's saving mark set for the whole run. ColaboradoresInformeRaiz performs the writes through
 * the application's providers and repositories.
 */
#include "informes/guardado_informe.h"

#include "database/app_database.h"
#include "informes/hoja_servicio_pdf_service.h"
#include "informes/mapeo_bloque.h"
#include "informes/reglas_informe.h"
#include "providers/contacto_provider.h"
#include "providers/equipo_intervenido_provider.h"
#include "providers/equipo_provider.h"
#include "providers/evidencia_fotografica_provider.h"
#include "providers/informe_general_provider.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "repositories/equipo_repository.h"
#include "repositories/id_registro.h"
#include "repositories/repuesto_dado_de_baja_repository.h"
#include "repositories/repuesto_utilizado_repository.h"
#include "services/consumo_repuesto_service.h"
#include "services/informe_pdf_storage_service.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/json.h"
#include "utils/tareas.h"

#include <QSet>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cmath>

namespace korvan {

namespace {

// Shown when the form's service has no id, or only a blank one; no write has happened at that
// point.
const QString kSinIdServicio = QStringLiteral("El servicio no tiene identificador; no se puede guardar el informe.");
// Shown when the consumption step of the transaction in guardarRepuestosYConsumo refuses the stock
// change.
const QString kConsumoRechazado = QStringLiteral(
    "No se pudo guardar el consumo. Revise el saldo asignado al técnico; las bajas pendientes de recepción están reservadas "
    "hasta que las reciba el laboratorio.");

// Every banner line of the save goes to the reports diagnostic category with an empty prefix.
void lineaGuardado(const QString& texto) { diagnostico::escribir(diagnostico::categoria::informes(), QString(), texto); }

// Puts a part's name in double quotes inside the user messages below.
QString comillasGuardado(const QString& texto) { return u'"' + texto + u'"'; }

// The saving mark of the form: set while the save runs, cleared on every way out.
class MarcaGuardando {
public:
    // Dereferences the pointer at once, so guardarInformeGeneral checks it before building the
    // mark; setting it here tells the listeners as the save starts.
    explicit MarcaGuardando(QPointer<EstadoInformeGeneral> estado) : _estado(std::move(estado)) { _estado->establecerGuardando(true); }
    ~MarcaGuardando() {
        // The state can be destroyed while the save waits, so the mark is cleared only if it is
        // still alive.
        if (_estado) _estado->establecerGuardando(false);
    }
    // Not copyable, so the mark is cleared exactly once, on whichever path the save leaves by.
    MarcaGuardando(const MarcaGuardando&) = delete;
    MarcaGuardando& operator=(const MarcaGuardando&) = delete;

private:
    QPointer<EstadoInformeGeneral> _estado;
};

// A check of the form that failed: its message is shown and the save stops.
struct ComprobacionFallida {
    QString mensaje;
};

// The checks of one block, in order; the first that fails.
std::optional<QString> comprobarBloque(const BloqueEquipo& b) {
    // Trimmed, so a value of only spaces counts as empty: serial "  " with serialInterno "" gives
    // the first message.
    const QString serial = b.serial.trimmed();
    const QString interno = b.serialInterno.trimmed();
    if (serial.isEmpty() && interno.isEmpty()) return QStringLiteral("Debe ingresar Serial o Serial interno LUXANDRIVO.");
    // With both filled, the internal serial must be the "No aplica" value: serial "A1" with
    // internal "X" fails here.
    if (!serial.isEmpty() && !interno.isEmpty() && interno != mapeo_bloque::noAplica) {
        return QStringLiteral("Si el equipo tiene Serial, el Serial interno debe ser \"No aplica\".");
    }
    // The remaining fields are checked in this order, and only the first empty one is reported.
    if (b.nombre.trimmed().isEmpty()) return QStringLiteral("El campo Equipo / Instrumento es obligatorio.");
    if (b.marca.trimmed().isEmpty()) return QStringLiteral("El campo Marca es obligatorio.");
    if (b.modelo.trimmed().isEmpty()) return QStringLiteral("El campo Modelo es obligatorio.");
    if (b.ubicacion.trimmed().isEmpty()) return QStringLiteral("La Ubicación del equipo es obligatoria.");
    return std::nullopt;
}

// The damaged parts to store, checked against the technician's stock; the form's position of
// each beside it.
struct BajasAGuardar {
    // Built in step with `posiciones`: bajas[k] comes from the form entry at posiciones[k].
    std::vector<RepuestoDadoDeBajaModel> bajas;
    std::vector<std::size_t> posiciones;
};

// `guardadas` are the service's stored damaged parts: a new entry takes the id of a stored one of
// the same part, not received, that no entry of the form names (stored by an attempt whose link
// the form lost), instead of adding the part a second time.
BajasAGuardar bajasAGuardar(const std::vector<RepuestoDadoDeBajaModel>& delFormulario, const std::vector<InventarioTecnicoModel>& saldos,
                            const QString& servicioId, const QString& tecnicoId, const std::vector<RepuestoDadoDeBajaModel>& guardadas) {
    // Ids already on form entries; a stored entry with one of these ids is never handed to a new
    // entry.
    QSet<QString> nombradas;
    for (const RepuestoDadoDeBajaModel& b : delFormulario) {
        if (b.id && !b.id->isEmpty()) nombradas.insert(*b.id);
    }
    // Gives the first stored entry of the same part that is not received and not named, and marks
    // it named so it is used once. With stored s1 and s2 pending for part P and three new P
    // entries on the form, they get s1, s2 and then a fresh id.
    const auto sinNombrar = [&](const QString& inventarioId) -> std::optional<QString> {
        for (const RepuestoDadoDeBajaModel& g : guardadas) {
            if (!g.id || g.id->isEmpty() || nombradas.contains(*g.id)) continue;
            if (g.inventarioId != inventarioId || g.estado == estado_baja::recibido) continue;
            nombradas.insert(*g.id);
            return g.id;
        }
        return std::nullopt;
    };
    BajasAGuardar r;
    for (std::size_t i = 0; i < delFormulario.size(); ++i) {
        const RepuestoDadoDeBajaModel& b = delFormulario[i];
        // Entries with zero, negative or NaN quantity are neither stored nor given a position, so
        // enlazarBajas never touches them.
        if (!(b.cantidad > 0)) continue;
        const QString motivo = b.motivo.trimmed();
        // A Fallo escapes the whole save; guardarInformeGeneral logs it and shows its text through
        // textoParaUsuario.
        if (motivo.isEmpty()) throw Fallo(QStringLiteral("Debe registrar el motivo del daño de ") + comillasGuardado(b.nombre) + u'.');
        // No balance means the part is not assigned to the service's technician at all, which
        // differs from having too little of it.
        const std::optional<double> saldo = reglas_informe::saldoDe(saldos, b.inventarioId);
        if (!saldo) {
            throw Fallo(QStringLiteral("El repuesto ") + comillasGuardado(b.nombre) +
                        QStringLiteral(" no está asignado a la persona responsable de este servicio."));
        }
        // Received entries skip the balance check. A quantity of 3 against a balance of 2 fails,
        // and both numbers are rounded for the message.
        if (b.estado != estado_baja::recibido && b.cantidad > *saldo) {
            throw Fallo(QStringLiteral("No puede registrar ") + QString::number(std::llround(b.cantidad)) + u' ' + b.unidad +
                        QStringLiteral(" dañados de ") + comillasGuardado(b.nombre) + QStringLiteral(". La persona solo tiene ") +
                        QString::number(std::llround(*saldo)) + u' ' + b.unidad + QStringLiteral(" disponibles."));
        }
        RepuestoDadoDeBajaModel guardar = b;
        // A new entry gets its id here, so the form keeps it and a repeated save updates it.
        if (!guardar.id || guardar.id->isEmpty()) guardar.id = sinNombrar(b.inventarioId);
        if (!guardar.id || guardar.id->isEmpty()) {
            // Fresh id built from the service id, the part's inventory id and a unique microsecond
            // count, so repeated new entries of one part stay distinct.
            guardar.id = servicioId + u'_' + b.inventarioId + u'_' + QString::number(reloj::microsegundosUnicos());
        }
        // Service, technician and the trimmed motive overwrite whatever the entry carried.
        guardar.servicioId = servicioId;
        guardar.tecnicoId = tecnicoId;
        guardar.motivo = motivo;
        r.bajas.push_back(std::move(guardar));
        r.posiciones.push_back(i);
    }
    return r;
}

// Diagnostic trace of the parts used, written before the transaction that stores them.
void registrarRepuestos(const std::vector<RepuestoUtilizadoModel>& usados, const QString& servicioId) {
    lineaGuardado(QStringLiteral("========== SINCRONIZANDO REPUESTOS UTILIZADOS =========="));
    lineaGuardado(QStringLiteral("SERVICIO ID: ") + servicioId);
    lineaGuardado(QStringLiteral("CANTIDAD PENDIENTES: ") + QString::number(usados.size()));
    for (const RepuestoUtilizadoModel& r : usados) {
        lineaGuardado(QStringLiteral("REPUESTO → NOMBRE: ") + r.nombre + QStringLiteral(" | ID: ") + r.id.value_or(QString()) +
                      QStringLiteral(" | INTERVENCION ID: ") + r.intervencionId + QStringLiteral(" | EQUIPO ID: ") + r.equipoId +
                      QStringLiteral(" | INVENTARIO ID: ") + r.inventarioId + QStringLiteral(" | CANTIDAD: ") + json::textoNumero(r.cantidad));
    }
    lineaGuardado(QStringLiteral("========================================================"));
}

// Trace of the write-offs as they will be sent, ids included (new ones already assigned).
void registrarBajasAntes(const std::vector<RepuestoDadoDeBajaModel>& bajas) {
    lineaGuardado(QStringLiteral("========== ANTES DE SINCRONIZAR BAJAS =========="));
    for (const RepuestoDadoDeBajaModel& b : bajas) {
        lineaGuardado(QStringLiteral("PANTALLA → ") + b.nombre + QStringLiteral(" | ID: ") + b.id.value_or(QString()) +
                      QStringLiteral(" | CANTIDAD: ") + json::textoNumero(b.cantidad) + QStringLiteral(" | MOTIVO: ") + b.motivo);
    }
    lineaGuardado(QStringLiteral("==============================================="));
}

// Trace of the consumption asked of the technician's stock, written just before the transaction.
void registrarConsumoGuardado(const std::vector<RepuestoUtilizadoModel>& usados, const QString& servicioId, const QString& tecnicoId) {
    lineaGuardado(QStringLiteral("========== CONSUMO DE REPUESTOS =========="));
    lineaGuardado(QStringLiteral("SERVICIO ID: ") + servicioId);
    lineaGuardado(QStringLiteral("TECNICO ID: ") + tecnicoId);
    lineaGuardado(QStringLiteral("CANTIDAD DE REPUESTOS PENDIENTES: ") + QString::number(usados.size()));
    for (const RepuestoUtilizadoModel& r : usados) {
        lineaGuardado(QStringLiteral("REPUESTO: ") + r.nombre + QStringLiteral(" | INVENTARIO ID: ") + r.inventarioId +
                      QStringLiteral(" | CANTIDAD: ") + json::textoNumero(r.cantidad) + QStringLiteral(" | EQUIPO: ") + r.equipoId);
    }
    lineaGuardado(QStringLiteral("=========================================="));
}

// Written only after the transaction succeeded; `enPantalla` counts every form entry, including
// those skipped for having no quantity.
void registrarBajasGuardadas(const std::vector<RepuestoDadoDeBajaModel>& bajas, const QString& servicioId, std::size_t enPantalla) {
    lineaGuardado(QStringLiteral("========== REPUESTOS DADOS DE BAJA =========="));
    lineaGuardado(QStringLiteral("SERVICIO: ") + servicioId);
    lineaGuardado(QStringLiteral("CANTIDAD EN PANTALLA: ") + QString::number(enPantalla));
    for (const RepuestoDadoDeBajaModel& b : bajas) {
        lineaGuardado(QStringLiteral("GUARDANDO: ") + b.nombre + QStringLiteral(" | ID INVENTARIO: ") + b.inventarioId +
                      QStringLiteral(" | CANTIDAD: ") + json::textoNumero(b.cantidad) + QStringLiteral(" | MOTIVO: ") + b.motivo);
    }
    lineaGuardado(QStringLiteral("=============================================="));
}

// A zero-length sleep gives the event loop one turn, so pending events run between writes; then
// the save goes on only if the state lives and the form is shown.
QCoro::Task<> turnoYSeguir(QPointer<EstadoInformeGeneral> estado, std::shared_ptr<DialogosGuardado> d) {
    auto espera = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(espera);
    if (!estado || !d->formularioMostrado()) throw TareaAbandonada();
}

// The steps, run while the form is shown; TareaAbandonada once it is gone.
class PasosGuardado {
public:
    PasosGuardado(QPointer<EstadoInformeGeneral> estado, std::shared_ptr<ColaboradoresGuardado> c, std::shared_ptr<DialogosGuardado> d)
        : _estado(std::move(estado)), _c(std::move(c)), _d(std::move(d)) {}

    // The check run after every wait: a destroyed state or closed form turns into TareaAbandonada,
    // never a user error.
    void seguir() const {
        if (!_estado || !_d->formularioMostrado()) throw TareaAbandonada();
    }
    // A turn of the event loop between two writes; then the form must still be shown.
    QCoro::Task<> turno() const { return turnoYSeguir(_estado, _d); }
    // Every access to the state goes through the check, so a state destroyed during an earlier
    // wait is never dereferenced.
    EstadoInformeGeneral& estado() const {
        seguir();
        return *_estado;
    }
    ColaboradoresGuardado& c() const { return *_c; }
    DialogosGuardado& d() const { return *_d; }

    // The catalogue instrument of block `indice` of `bloques`, updated or created; its id, linked
    // on the form's block. Found by the block's link, else by the id reserved for it (created by an
    // earlier attempt), else by its serial among the company's instruments that belong to no
    // other block: not taken by an earlier block (`tomados`) nor named by another block's link or
    // reserved id; created under the reserved id otherwise.
    QString equipoDelCatalogo(std::size_t indice, const std::vector<BloqueEquipo>& bloques, const ServicioTecnicoModel& servicio,
                              const std::vector<QString>& tomados) {
        const BloqueEquipo& bloque = bloques[indice];
        // An id belongs to another block if an earlier block already took it, or any other block's
        // link or reserved id names it. This keeps two blocks with the same serial from sharing
        // one catalogue instrument.
        const auto deOtroBloque = [&](const QString& id) {
            if (std::find(tomados.begin(), tomados.end(), id) != tomados.end()) return true;
            for (std::size_t j = 0; j < bloques.size(); ++j) {
                if (j != indice && (bloques[j].equipoId == id || bloques[j].idEquipoNuevo == id)) return true;
            }
            return false;
        };
        std::optional<EquipoModel> existente;
        // Lookup order: the block's link first, then its reserved id (an earlier attempt may have
        // created it), then the serial search.
        if (bloque.equipoId && !bloque.equipoId->isEmpty()) existente = _c->equipoPorId(*bloque.equipoId);
        if (!existente && bloque.idEquipoNuevo && !bloque.idEquipoNuevo->isEmpty()) existente = _c->equipoPorId(*bloque.idEquipoNuevo);
        if (!existente) {
            // Company instruments matching the serials; entries without an id, or belonging to
            // another block, are passed over, and the first remaining one is taken.
            for (EquipoModel& igual : _c->equiposPorSerial(servicio.empresaId, bloque.serial, bloque.serialInterno)) {
                if (!igual.id || deOtroBloque(*igual.id)) continue;
                existente = std::move(igual);
                break;
            }
        }
        QString id;
        // An instrument that was found is updated from the block's fields and keeps its id;
        // otherwise one is created.
        if (existente && existente->id) {
            _c->actualizarEquipo(mapeo_bloque::equipoActualizado(bloque, *existente));
            id = *existente->id;
        } else {
            // The reserved id is normally set, because reservarIds ran before any write; a fresh
            // id is only the fallback.
            const QString reservado = bloque.idEquipoNuevo && !bloque.idEquipoNuevo->isEmpty() ? *bloque.idEquipoNuevo : nuevoIdRegistro();
            id = _c->agregarEquipo(mapeo_bloque::equipoNuevo(bloque, servicio, reservado)).id.value_or(QString());
        }
        // Writes the link back on the form through modificarBloque, which schedules a draft, so a
        // later attempt finds the instrument by its link.
        if (bloque.equipoId != id) estado().modificarBloque(indice, [&id](BloqueEquipo& b) { b.equipoId = id; });
        return id;
    }

    // Before anything is written: every block gets the id of the catalogue instrument the save
    // may create for it.
    void reservarIds() {
        // A change through modificar, so it schedules a draft; ejecutarGuardado then writes that
        // draft at once, before anything is stored.
        estado().modificar([](ValoresInforme& v) {
            for (BloqueEquipo& b : v.bloques) {
                if (!b.idEquipoNuevo || b.idEquipoNuevo->isEmpty()) b.idEquipoNuevo = nuevoIdRegistro();
            }
        });
    }

    // The parts used of a block, each reusing the id of a stored part of the same handled
    // instrument and stock part (once).
    void repuestosDelBloque(const BloqueEquipo& bloque, const ServicioTecnicoModel& servicio, const QString& intervenidoId,
                            std::vector<RepuestoUtilizadoModel>& aConsumir) {
        // Dereferenced without a check, because ejecutarGuardado has already stopped when the
        // service has no id.
        const QString servicioId = *servicio.id;
        // Read once per block; each matched entry is erased from this copy, so every stored id is
        // reused at most once.
        std::vector<RepuestoUtilizadoModel> guardados = _c->repuestosDelServicio(servicioId);
        for (const RepuestosBloque::Categoria& categoria : bloque.repuestos.categorias()) {
            for (const RepuestosBloque::Parte& parte : categoria.partes) {
                // Parts with no quantity produce no record and no stock check.
                if (parte.cantidad <= 0) continue;
                const std::optional<InventarioModel> repuesto = _c->repuestoDelInventario(parte.inventarioId);
                if (!repuesto) throw Fallo(QStringLiteral("El repuesto seleccionado ya no existe en el inventario general."));
                // The catalogue record's id is preferred, falling back to the id the part names.
                const QString inventarioId = repuesto->id.value_or(parte.inventarioId);
                // Fails the save if the technician holds none of the part, whatever the quantity.
                if (!_c->saldoDe(servicio.tecnicoId, inventarioId)) {
                    throw Fallo(QStringLiteral("El responsable del servicio no tiene asignado ") + comillasGuardado(repuesto->nombre) +
                                QStringLiteral(" en su inventario."));
                }
                std::optional<QString> id;
                // A stored record with the same handled instrument and stock part lends its id, so
                // a repeated save updates it instead of adding a second one.
                const auto previo = std::find_if(guardados.begin(), guardados.end(), [&](const RepuestoUtilizadoModel& r) {
                    return r.equipoId == intervenidoId && r.inventarioId == inventarioId;
                });
                if (previo != guardados.end()) {
                    id = previo->id;
                    guardados.erase(previo);
                }
                aConsumir.push_back({.id = id,
                                     .intervencionId = servicioId,
                                     .equipoId = intervenidoId,
                                     .inventarioId = inventarioId,
                                     .codigo = repuesto->codigo,
                                     .nombre = repuesto->nombre,
                                     .marca = repuesto->marca,
                                     .unidad = repuesto->unidad,
                                     .cantidad = static_cast<double>(parte.cantidad)});
            }
        }
    }

    // The stored ids of new damaged parts onto the form's entries (when they are still there).
    void enlazarBajas(const BajasAGuardar& guardadas, const std::vector<RepuestoDadoDeBajaModel>& antes) {
        // Only a position still in range, with no id yet and holding the same part as the snapshot
        // gets the stored id. If the user replaced entry 2 with another part meanwhile, it is left
        // unlinked.
        estado().modificar([&](ValoresInforme& v) {
            for (std::size_t k = 0; k < guardadas.posiciones.size(); ++k) {
                const std::size_t i = guardadas.posiciones[k];
                if (i >= v.repuestosDadosDeBaja.size() || i >= antes.size()) continue;
                RepuestoDadoDeBajaModel& entrada = v.repuestosDadosDeBaja[i];
                if (entrada.id && !entrada.id->isEmpty()) continue;
                if (entrada.inventarioId != antes[i].inventarioId) continue;
                entrada.id = guardadas.bajas[k].id;
            }
        });
    }

private:
    QPointer<EstadoInformeGeneral> _estado;
    std::shared_ptr<ColaboradoresGuardado> _c;
    std::shared_ptr<DialogosGuardado> _d;
};

QCoro::Task<ResultadoGuardado> ejecutarGuardado(PasosGuardado p) {
    // 2. Photos, before anything else.
    ValoresInforme valores = p.estado().valores();
    const ServicioTecnicoModel servicioFormulario = p.estado().servicio();
    for (std::size_t i = 0; i < valores.bloques.size(); ++i) {
        // Every block needs at least two photos, checked before any write; blocks are numbered
        // from 1 in the message.
        if (valores.bloques[i].fotos.size() < 2) {
            throw ComprobacionFallida{QStringLiteral("El equipo ") + QString::number(i + 1) +
                                      QStringLiteral(" debe tener mínimo 2 fotografías de evidencia.")};
        }
    }
    // A blank id also stops the save here, before ids are reserved or anything is written.
    if (!servicioFormulario.id || servicioFormulario.id->trimmed().isEmpty()) throw ComprobacionFallida{kSinIdServicio};
    const QString servicioId = *servicioFormulario.id;
    const QString tecnicoId = servicioFormulario.tecnicoId;

    // What this save may create is named before anything is written, and the draft keeps it.
    p.reservarIds();
    // The draft holding the reserved ids is written and awaited first, so an interrupted save can
    // be resumed with the same ids.
    auto borrador = p.estado().escribirBorradorYEsperar();
    co_await std::move(borrador);
    p.seguir();
    // Read again: the copy taken above lacks the ids that reservarIds just added.
    valores = p.estado().valores();

    // 3. The report.
    p.c().crearInforme(mapeo_bloque::informe(valores, servicioFormulario, nuevoIdRegistro()));
    auto trasInforme = p.turno();
    co_await std::move(trasInforme);

    // 4. The blocks, each checked and then written.
    std::vector<QString> idsEquipos;
    // Collects the parts used by all blocks; they are stored together after the loop.
    std::vector<RepuestoUtilizadoModel> aConsumir;
    for (std::size_t i = 0; i < valores.bloques.size(); ++i) {
        const BloqueEquipo& bloque = valores.bloques[i];
        // Each block is checked only when its turn comes, so earlier blocks may already be written
        // when a later one fails; a retry finds them through their links or reserved ids.
        if (const std::optional<QString> error = comprobarBloque(bloque)) throw ComprobacionFallida{*error};
        // `idsEquipos` holds only earlier blocks' instruments, because it is appended after each
        // block's photos.
        const QString equipoId = p.equipoDelCatalogo(i, valores.bloques, servicioFormulario, idsEquipos);
        auto trasCatalogo = p.turno();
        co_await std::move(trasCatalogo);

        const std::optional<EquipoIntervenidoModel> guardado = p.c().intervenidoPorServicioYEquipo(servicioId, equipoId);
        // The handled instrument keeps the stored id for this service and instrument; otherwise a
        // fresh one is used, and the flag then asks for an insert instead of an update.
        const QString intervenidoId = guardado && guardado->id ? *guardado->id : nuevoIdRegistro();
        auto escritura = p.c().guardarIntervenido(mapeo_bloque::equipoIntervenido(bloque, servicioFormulario, intervenidoId, equipoId),
                                                  !guardado.has_value());
        co_await std::move(escritura);
        auto trasIntervenido = p.turno();
        co_await std::move(trasIntervenido);

        std::vector<EvidenciaFotograficaModel> fotos;
        fotos.reserve(bloque.fotos.size());
        // Each photo is stamped with the handled instrument and the service before the stored set
        // for that instrument is synchronised with these.
        for (const FotoInforme& f : bloque.fotos) {
            EvidenciaFotograficaModel foto = f.foto();
            foto.equipoIntervenidoId = intervenidoId;
            foto.intervencionId = servicioId;
            fotos.push_back(std::move(foto));
        }
        auto reemplazo = p.c().sincronizarFotos(intervenidoId, std::move(fotos), servicioId);
        co_await std::move(reemplazo);
        auto trasFotos = p.turno();
        co_await std::move(trasFotos);
        idsEquipos.push_back(equipoId);
        p.repuestosDelBloque(bloque, servicioFormulario, intervenidoId, aConsumir);
    }

    // 5-7. Parts used, damaged parts and the consumption, committed together.
    const std::vector<RepuestoDadoDeBajaModel> enPantalla = p.estado().valores().repuestosDadosDeBaja;
    const BajasAGuardar bajas =
        bajasAGuardar(enPantalla, p.estado().inventarioTecnico(), servicioId, tecnicoId, p.c().bajasDelServicio(servicioId));
    registrarRepuestos(aConsumir, servicioId);
    registrarBajasAntes(bajas.bajas);
    registrarConsumoGuardado(aConsumir, servicioId, tecnicoId);
    // Parts used, write-offs and consumption go through one transaction; a refused consumption
    // returns false and becomes the user message about the balance.
    if (!p.c().guardarRepuestosYConsumo(aConsumir, bajas.bajas, servicioId, tecnicoId)) throw Fallo(kConsumoRechazado);
    registrarBajasGuardadas(bajas.bajas, servicioId, enPantalla.size());
    // Linking happens only after the commit, so the form never names ids that were not stored.
    p.enlazarBajas(bajas, enPantalla);
    auto trasRepuestos = p.turno();
    co_await std::move(trasRepuestos);

    // 8. The form's own service: its instruments, then the receiver's signature.
    ServicioTecnicoModel servicio = p.c().seleccionarServicio(servicioFormulario);
    servicio = servicio.copyWith({.equiposIds = idsEquipos});
    p.c().actualizarServicio(servicio);
    auto trasServicio = p.turno();
    co_await std::move(trasServicio);
    const QString quienRecibe = servicio.quienRecibeId.value_or(QString());
    std::optional<ContactoModel> contacto;
    lineaGuardado(QStringLiteral("========== QUIEN RECIBE =========="));
    lineaGuardado(QStringLiteral("SERVICIO ID: ") + servicioId);
    lineaGuardado(QStringLiteral("QUIEN RECIBE ID: ") + quienRecibe);
    // The receiver's contact is looked up only when the service names one; `o` prints "NULL" for
    // each field when none is found.
    if (!quienRecibe.isEmpty()) {
        contacto = p.c().contactoPorId(quienRecibe);
        const auto o = [&contacto](const auto& leer) { return contacto ? leer(*contacto) : QStringLiteral("NULL"); };
        lineaGuardado(QStringLiteral("CONTACTO ENCONTRADO: ") + o([](const ContactoModel& c) { return c.nombre; }));
        lineaGuardado(QStringLiteral("CARGO CONTACTO: ") + o([](const ContactoModel& c) { return c.cargo.value_or(QStringLiteral("NULL")); }));
        lineaGuardado(QStringLiteral("TELEFONO CONTACTO: ") + o([](const ContactoModel& c) { return c.telefono; }));
    }
    p.seguir();
    // The signature dialog gets the contact, possibly empty, to fill its fields in advance.
    auto dialogo = p.d().firmar(contacto);
    const std::optional<FirmaQuienRecibe> firma = co_await std::move(dialogo);
    p.seguir();
    // A dismissed or incomplete signature stops the save as stopped; everything written up to here
    // stays stored.
    if (!firma || firma->nombre.isEmpty() || firma->cargo.isEmpty() || firma->firma.isEmpty()) co_return ResultadoGuardado(ResultadoGuardado::detenido);
    // Only the three signature fields are added to the service before it is stored again.
    servicio = servicio.copyWith({.nombreQuienFirma = firma->nombre, .cargoQuienFirma = firma->cargo, .firmaQuienRecibe = firma->firma});
    p.c().actualizarServicio(servicio);
    lineaGuardado(QStringLiteral("========== FIRMA RECEPCION =========="));
    lineaGuardado(QStringLiteral("SERVICIO ID: ") + servicioId);
    lineaGuardado(QStringLiteral("NOMBRE RECIBE: ") + firma->nombre);
    lineaGuardado(QStringLiteral("CARGO RECIBE: ") + firma->cargo);
    lineaGuardado(QStringLiteral("FIRMA RECIBE BYTES: ") + QString::number(firma->firma.size()));
    p.seguir();

    // 10-12. The sheet: built, kept, shown.
    lineaGuardado(QStringLiteral("========== INICIO GENERACIÓN PDF =========="));
    // The sheet is built from the service as just updated, signature included.
    auto generacion = p.c().generarPdf(servicio);
    const QByteArray pdf = co_await std::move(generacion);
    p.seguir();
    lineaGuardado(QStringLiteral("========== PDF GENERADO: ") + QString::number(pdf.size()) + QStringLiteral(" BYTES =========="));
    // The file name is taken from the service's consecutive number.
    const QString nombreArchivo = QStringLiteral("Informe_") + servicio.consecutivo + QStringLiteral(".pdf");
    auto almacenamiento = p.c().guardarPdf(pdf, nombreArchivo, servicioId);
    // Its result only decides which success message is shown at the end.
    const bool respaldado = co_await std::move(almacenamiento);
    p.seguir();
    auto vista = p.d().vistaPrevia(pdf, QStringLiteral("Informe de Servicio Técnico ") + servicio.consecutivo, nombreArchivo);
    co_await std::move(vista);
    p.seguir();

    // 13-14. The drafts end; the result closes the form.
    auto fin = EstadoInformeGeneral::terminarBorrador(QPointer<EstadoInformeGeneral>(&p.estado()));
    co_await std::move(fin);
    auto exito = p.d().mostrarExito(respaldado ? QStringLiteral("Informe guardado y respaldado en el servidor.")
                                               : QStringLiteral("Respaldo central pendiente. Se conserva la copia local cuando la "
                                                                "plataforma lo permite."));
    co_await std::move(exito);
    co_return ResultadoGuardado(ResultadoGuardado::completado);
}

}  // namespace

// Returns busy, with no dialog, when the state is gone, a save already runs or the form cannot be
// edited.
QCoro::Task<ResultadoGuardado> guardarInformeGeneral(QPointer<EstadoInformeGeneral> estado,
                                                     std::shared_ptr<ColaboradoresGuardado> colaboradores,
                                                     std::shared_ptr<DialogosGuardado> dialogos) {
    if (!estado || estado->guardando() || !estado->editable()) co_return ResultadoGuardado(ResultadoGuardado::ocupado);
    const MarcaGuardando marca(estado);
    // Kept apart because `dialogos` is moved into the steps, and the error path below still needs
    // the dialogs.
    const std::shared_ptr<DialogosGuardado> d = dialogos;
    std::optional<QString> mensaje;
    try {
        auto pasos = ejecutarGuardado(PasosGuardado(estado, std::move(colaboradores), std::move(dialogos)));
        // Returning from inside the try still runs the mark's destructor, so the saving mark is
        // cleared on success as well.
        co_return co_await std::move(pasos);
    } catch (const TareaAbandonada&) {
        // An abandoned save shows nothing, since the form is gone or the state destroyed.
        co_return ResultadoGuardado(ResultadoGuardado::abandonado);
    } catch (const ComprobacionFallida& e) {
        mensaje = e.mensaje;
    } catch (...) {
        // Any other failure is logged at error level, and its user text comes from
        // textoParaUsuario.
        const std::exception_ptr error = std::current_exception();
        diagnostico::escribir(diagnostico::categoria::informes(), QStringLiteral("GUARDADO INFORME: "),
                              diagnostico::textoDeExcepcion(error), {}, diagnostico::Nivel::error);
        mensaje = textoParaUsuario(error);
    }
    // The error is shown only while the form is still there; otherwise the result is abandoned.
    if (!estado || !d->formularioMostrado()) co_return ResultadoGuardado(ResultadoGuardado::abandonado);
    auto aviso = d->mostrarError(*mensaje);
    co_await std::move(aviso);
    co_return ResultadoGuardado(ResultadoGuardado::detenido);
}

// ---- the application's stores ----

ColaboradoresInformeRaiz::ColaboradoresInformeRaiz(FuentesInforme fuentes, HojaServicioPdfService& hoja, ApiClient& api,
                                                   PdfLocalStore almacen)
    : _fuentes(fuentes), _hoja(hoja), _api(api), _almacen(std::move(almacen)) {}

void ColaboradoresInformeRaiz::crearInforme(const InformeGeneralModel& informe) { _fuentes.informes.crearInforme(informe); }

std::optional<EquipoModel> ColaboradoresInformeRaiz::equipoPorId(const QString& id) { return _fuentes.equipos.obtenerPorId(id); }

std::vector<EquipoModel> ColaboradoresInformeRaiz::equiposPorSerial(const QString& empresaId, const QString& serial,
                                                                   const QString& serialInterno) {
    // Looked up through the repository directly on the database.
    return EquipoRepository(_fuentes.db).obtenerPorSerial(empresaId, serial, serialInterno);
}

EquipoModel ColaboradoresInformeRaiz::agregarEquipo(const EquipoModel& equipo) { return _fuentes.equipos.agregarEquipo(equipo); }

void ColaboradoresInformeRaiz::actualizarEquipo(const EquipoModel& equipo) { _fuentes.equipos.actualizarEquipo(equipo); }

std::optional<EquipoIntervenidoModel> ColaboradoresInformeRaiz::intervenidoPorServicioYEquipo(const QString& servicioId,
                                                                                             const QString& equipoId) {
    return _fuentes.intervenidos.obtenerPorIntervencionYEquipo(servicioId, equipoId);
}

QCoro::Task<> ColaboradoresInformeRaiz::guardarIntervenido(EquipoIntervenidoModel equipo, bool nuevo) {
    // `nuevo` decides between insert and update; the caller passes it from the lookup by service
    // and instrument.
    if (nuevo) return _fuentes.intervenidos.agregarEquipo(std::move(equipo));
    return _fuentes.intervenidos.actualizarEquipo(std::move(equipo));
}

QCoro::Task<> ColaboradoresInformeRaiz::sincronizarFotos(QString intervenidoId, std::vector<EvidenciaFotograficaModel> fotos,
                                                         QString servicioId) {
    // Hands the stored photo set of one handled instrument to the photo holder's batched
    // synchronisation.
    return _fuentes.fotos.sincronizarPorLotes(std::move(intervenidoId), std::move(fotos), std::move(servicioId));
}

std::vector<RepuestoDadoDeBajaModel> ColaboradoresInformeRaiz::bajasDelServicio(const QString& servicioId) {
    // Read straight from the repository, so ids stored by a failed attempt are seen too.
    return RepuestoDadoDeBajaRepository(_fuentes.db).obtenerPorServicio(servicioId);
}

std::vector<RepuestoUtilizadoModel> ColaboradoresInformeRaiz::repuestosDelServicio(const QString& servicioId) {
    return _fuentes.usados.cargarRepuestosPorIntervencion(servicioId);
}

std::optional<InventarioModel> ColaboradoresInformeRaiz::repuestoDelInventario(const QString& inventarioId) {
    // The inventory is reloaded before each lookup, once per used part.
    _fuentes.inventario.cargarInventario();
    return _fuentes.inventario.obtenerPorId(inventarioId);
}

std::optional<InventarioTecnicoModel> ColaboradoresInformeRaiz::saldoDe(const QString& tecnicoId, const QString& inventarioId) {
    return _fuentes.inventarioTecnico.obtenerPorTecnicoEInventario(tecnicoId, inventarioId);
}

bool ColaboradoresInformeRaiz::guardarRepuestosYConsumo(const std::vector<RepuestoUtilizadoModel>& usados,
                                                        const std::vector<RepuestoDadoDeBajaModel>& bajas, const QString& servicioId,
                                                        const QString& tecnicoId) {
    // A local type, so only a refused consumption is turned into false here; any other exception
    // leaves the transaction and reaches the caller.
    struct ConsumoNegado {};
    AppDatabase& db = _fuentes.db;
    try {
        db.transaccion([&] {
            RepuestoUtilizadoRepository(db).sincronizarPorIntervencion(servicioId, usados);
            RepuestoDadoDeBajaRepository(db).sincronizarPorServicio(bajas, servicioId);
            if (!ConsumoRepuestoService(db).consumirRepuestosEnServicio(usados, servicioId, tecnicoId)) throw ConsumoNegado{};
        });
    } catch (const ConsumoNegado&) {
        return false;
    }
    // After a successful transaction the parts-used holder reloads its list.
    _fuentes.usados.cargarRepuestos();
    // The write-offs' holder refreshes the service from the server; the save does not wait.
    lanzarSinEsperar(&_fuentes.bajas, [servicioId](Dueno<RepuestoDadoDeBajaProvider> yo) -> QCoro::Task<> {
        auto carga = yo->cargarPorServicio(servicioId);
        co_await std::move(carga);
    });
    return true;
}

ServicioTecnicoModel ColaboradoresInformeRaiz::seleccionarServicio(const ServicioTecnicoModel& servicio) {
    _fuentes.servicios.seleccionarServicio(servicio);
    // Selects the service, then returns the holder's selection, falling back to the given one if
    // none is set.
    return _fuentes.servicios.servicioSeleccionado().value_or(servicio);
}

void ColaboradoresInformeRaiz::actualizarServicio(const ServicioTecnicoModel& servicio) { _fuentes.servicios.actualizarServicio(servicio); }

std::optional<ContactoModel> ColaboradoresInformeRaiz::contactoPorId(const QString& id) { return _fuentes.contactos.buscarPorId(id); }

QCoro::Task<QByteArray> ColaboradoresInformeRaiz::generarPdf(ServicioTecnicoModel servicio) {
    return _hoja.generar(std::move(servicio));
}

QCoro::Task<bool> ColaboradoresInformeRaiz::guardarPdf(QByteArray pdf, QString nombreArchivo, QString servicioId) {
    // The storage service lives on this coroutine's frame, so it stays alive until its save ends.
    InformePdfStorageService almacen(_api, _almacen);
    auto guardado = almacen.guardar(std::move(pdf), std::move(nombreArchivo), std::move(servicioId));
    co_return co_await std::move(guardado);
}

}  // namespace korvan
