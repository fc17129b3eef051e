#pragma once

// The ways into the certificate of one instrument: the origin of a laboratory item, or any origin
// given ready, opened in the template selector (a bottom sheet listing the twelve templates and,
// for each, the certificate already issued for the origin). Choosing a template opens
// `CertificadoFormScreen` on the caller's navigator. The certificate of an instrument handled on a
// technical service comes in through `abrirCertificadoServicio` (screens/informes), which builds
// its origin and ends here.

#include "certificados/plantillas_certificado.h"
#include "models/certificado_emitido_model.h"
#include "models/certificado_origen.h"
#include "models/equipo_en_servicio_model.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <vector>

namespace korvan {

// The selector for the origin `CertificadoService::desdeEquipoLaboratorio` builds from the item.
// Completes when the selector, and any form opened from it, has closed. Errors reach the caller.
QCoro::Task<> abrirCertificadoLaboratorio(QWidget* contexto, EquipoEnServicioModel equipo);

// The selector for `origen`: the certificates of the loaded list issued for it, indexed by their
// template code; the sheet; the chosen template's certificate (the indexed one, else the one
// stored for the origin and template); the form, awaited until it closes. Ends silently, opening
// nothing, when the sheet is dismissed or `contexto` is no longer shown after a wait. Errors reach
// the caller.
QCoro::Task<> abrirSelectorCertificado(QWidget* contexto, CertificadoOrigen origen);

// What the selector is made of, shared with its tests and previews.
namespace selector_certificado {

// The origin of a laboratory item as the certificate service takes it.
EquipoLaboratorioDelOrigen origenDeEquipo(const EquipoEnServicioModel& equipo);

// One template's card.
struct TarjetaPlantilla {
    const PlantillaCertificado* plantilla = nullptr;
    std::optional<CertificadoEmitidoModel> emitido;  // the certificate indexed for it
    QString titulo, subtitulo, accion;               // name; "formato · magnitud[ · emitido: n]"; "Generar" / "Consultar / editar"
};

// "Serial " + serial and the client, joined with " · ", each left out when blank.
QString lineaOrigen(const CertificadoOrigen& origen);
// One card per template of the catalogue, in order; `emitidos` the certificates of the origin (the
// first of a template code counts).
std::vector<TarjetaPlantilla> tarjetas(const std::vector<CertificadoEmitidoModel>& emitidos);

}  // namespace selector_certificado

}  // namespace korvan
