#pragma once

// What the certificate screens decide without widgets: the register's rows (their texts, their
// order and the search), the actions a role gets, the origin of a listed certificate, the
// instruments offered for a new certificate, and the traceability list's filters.

#include "models/app_permissions.h"
#include "models/certificado_emitido_model.h"
#include "models/certificado_origen.h"
#include "models/equipo_model.h"
#include "models/user_model.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvan::reglas_certificados {

inline const QString kPendienteSincronizar = QStringLiteral("Pendiente de sincronizar");
// The instruments the new-certificate dialog lists at most.
inline constexpr std::size_t kMaximoEquiposNuevo = 60;
// The technician filter's entry for every technician.
inline const QString kTodosLosTecnicos = QStringLiteral("todos");

// The consecutive, or "Pendiente de sincronizar" when the certificate has none.
QString textoConsecutivo(const CertificadoEmitidoModel& c);
// The name of the template with that code, or the code itself when no template has it.
QString nombreTipo(const QString& codigo);
// "estado", followed by " v" and the version when the version is 2 or more.
QString textoEstado(const CertificadoEmitidoModel& c);
// The issue date as dd/MM/yyyy, "—" when missing or not a date.
QString textoEmision(const CertificadoEmitidoModel& c);
// The issue instant used for the order; an unreadable date counts as 1 January 2000.
std::int64_t instanteOrden(const CertificadoEmitidoModel& c);

// The search text or query as compared: trimmed and in lower case, accents kept.
QString normalizarConsulta(const QString& texto);

// One row of the register, with everything its list reads computed once.
struct FilaCertificado {
    CertificadoEmitidoModel certificado;
    // The consecutive, number, serial, company and equipment in lower case, apart by a control
    // character no search box holds, so a query never spans two of them.
    QString busqueda;
    QString consecutivo;
    QString tipo;
    QString emision;
    QString estado;
    std::int64_t orden = 0;
    // Given by `FilasCertificados` to each row it computes (0: none); a row it kept from the
    // previous list keeps its number, so two numbered rows compare by it alone.
    std::uint64_t serie = 0;

    static FilaCertificado de(const CertificadoEmitidoModel& c);
    // Same shown content (the list redraws a row only when it changed).
    bool operator==(const FilaCertificado& otra) const;
};

// Whether the row passes the template filter (empty: every template) and the query (already
// normalised; empty: every row).
bool pasaFiltro(const FilaCertificado& fila, const QString& plantilla, const QString& consulta);

// The register's rows of the holder's list, newest issue first, ties in the holder's order.
// Each change of the list rebuilds them; a certificate whose listed fields did not change keeps
// the row computed before (found by the model it was made of: the holder keeps a certificate's
// model until it is stored again), so a save re-reads only what it touched. It may work on any thread:
// what it holds are shared read-only values.
class FilasCertificados {
public:
    const std::vector<FilaCertificado>& actualizar(const std::vector<CertificadoEmitidoModel>& lista);
    const std::vector<FilaCertificado>& filas() const { return _filas; }
    // Whether the rows are those of `lista` already: the same models in the same order (a change
    // of the holder that left its list as it was).
    bool deLaLista(const std::vector<CertificadoEmitidoModel>& lista) const;

private:
    std::vector<FilaCertificado> _filas;
    // The list the rows were made of (it keeps their models, and so their keys, alive).
    std::vector<CertificadoEmitidoModel> _lista;
    // A model's key (`CertificadoEmitidoModel::identidad`) -> its row.
    QHash<const void*, std::size_t> _posicionDe;
    std::uint64_t _siguienteSerie = 1;
};

// The first `cuantas` rows of `lista` in the register's order, computed alone: what a long list
// shows while its whole is worked out.
std::vector<FilaCertificado> primerasFilas(const std::vector<CertificadoEmitidoModel>& lista, std::size_t cuantas);

// The rows that pass the filter and the query (the register's visible rows).
std::vector<FilaCertificado> visibles(const std::vector<FilaCertificado>& filas, const QString& plantilla,
                                      const QString& textoBusqueda);

// Whether a signed-in user may issue certificates.
bool puedeEmitir(const std::optional<UserModel>& usuario, const AppPermissions& permisos);
// The labels of a row's actions, in order.
QStringList accionesFila(bool puedeEmitir);

// The origin of a certificate: its kind and id (empty when missing) and, read from the whole
// document when the model holds it, its service, report, instrument and company ids as text.
CertificadoOrigen origenDe(const CertificadoEmitidoModel& c);

// The new-certificate dialog: an instrument matches when its serial, name, brand, model and
// internal code, joined by blanks and in lower case, hold the normalised query.
bool coincideEquipo(const EquipoModel& e, const QString& consulta);
// The matching instruments in catalogue order, at most `kMaximoEquiposNuevo`.
std::vector<EquipoModel> equiposParaNuevo(const std::vector<EquipoModel>& equipos, const QString& textoBusqueda);
QString tituloEquipo(const EquipoModel& e);
QString subtituloEquipo(const EquipoModel& e);

// The traceability list: searched by number, consecutive, equipment, company and responsible;
// `tecnico` is "todos" or one responsible name.
bool coincideTrazabilidad(const CertificadoEmitidoModel& c, const QString& consulta, const QString& tecnico);
// The distinct responsible names of the list, in alphabetical order, blanks left out.
QStringList tecnicosDe(const std::vector<CertificadoEmitidoModel>& lista);

}  // namespace korvan::reglas_certificados
