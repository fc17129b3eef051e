#pragma once

// The rules the report form's parts follow, without widgets: which part categories and parts a
// block offers from the technician's balances, what is available, the search of the damaged
// parts and its entries, the catalogue lookup by serial, and the texts the sections show.

#include "informes/bloque_equipo.h"
#include "models/inventario_model.h"
#include "models/inventario_tecnico_model.h"
#include "models/repuesto_dado_de_baja_model.h"
#include "utils/fecha_hora.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace korvan::reglas_informe {

// The technician's balance of a part (the first row of it); none without one.
std::optional<double> saldoDe(const std::vector<InventarioTecnicoModel>& saldos, const QString& inventarioId);
// What a block may take of a part: the balance with its fraction dropped, 0 without one.
std::int64_t disponible(const std::vector<InventarioTecnicoModel>& saldos, const QString& inventarioId);

// The categories a block offers: the trimmed, non-blank categories of the stock's parts (with an
// id) that have a balance above 0 or are chosen on the block, once each, by code point.
QStringList categoriasOfrecidas(const std::vector<InventarioModel>& inventario, const std::vector<InventarioTecnicoModel>& saldos,
                                const BloqueEquipo& bloque);
// The parts of `categoria` a block offers (same rule), by name.
std::vector<InventarioModel> repuestosDeCategoria(const std::vector<InventarioModel>& inventario,
                                                  const std::vector<InventarioTecnicoModel>& saldos, const BloqueEquipo& bloque,
                                                  const QString& categoria);

// A real number as the sections write it: at least one decimal (3.0, 2.5).
QString textoCantidad(double cantidad);

// The damaged-parts search: the stock's parts with a balance above 0 whose lower-cased name or
// code holds the trimmed, lower-cased query, in stock order, without limit; none for a blank
// query.
std::vector<InventarioModel> buscarDanados(const std::vector<InventarioModel>& inventario,
                                           const std::vector<InventarioTecnicoModel>& saldos, const QString& consulta);
// A damaged part added from the search: quantity 1, no reason, "PENDIENTE", dated `ahora`.
RepuestoDadoDeBajaModel nuevaBaja(const InventarioModel& repuesto, const QString& servicioId, const QString& tecnicoId,
                                  const FechaHora& ahora);
// Raising a damaged part's quantity by one: the new quantity, the refusal's text at the balance,
// or nothing for a part without balance.
using Aumento = std::variant<std::monostate, double, QString>;
Aumento aumentarBaja(const RepuestoDadoDeBajaModel& baja, const std::vector<InventarioTecnicoModel>& saldos);

// The catalogue looked up by serial: every instrument's trimmed, lower-cased serial and internal
// serial, worked out once for a list of the catalogue.
class IndiceSeriales {
public:
    explicit IndiceSeriales(std::shared_ptr<const std::vector<EquipoModel>> catalogo);

    // The instruments whose serial or internal serial (not blank) holds the trimmed, lower-cased
    // text, in catalogue order, without limit; none for a blank text.
    CoincidenciasCatalogo buscar(const QString& texto) const;
    std::size_t tamano() const { return _catalogo->size(); }

private:
    std::shared_ptr<const std::vector<EquipoModel>> _catalogo;
    std::vector<QString> _seriales;
    std::vector<QString> _internos;
};

// The line under a catalogue match: "Serial interno: " ... "  •  Serial: " ... "  •  " make
// "  •  " model ("-" for a missing serial).
QString lineaCoincidencia(const EquipoModel& equipo);

// The sections' subtitles.
QString subtituloMagnitudes(const BloqueEquipo& bloque);
QString tituloTiposServicio(const BloqueEquipo& bloque);
QString subtituloActividades(const BloqueEquipo& bloque);
QString subtituloRepuestos(const BloqueEquipo& bloque);
QString tituloEstado(const BloqueEquipo& bloque);
QString subtituloRecomendaciones(const BloqueEquipo& bloque);
QString tituloAgregarOtro(const BloqueEquipo& bloque);

}  // namespace korvan::reglas_informe
