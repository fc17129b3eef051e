#pragma once

// What the accredited-calibration screens decide without widgets: the inputs and attachment
// categories of each stage, the texts of the request and item cards, the stage dialog's working
// values and what it sends, the hand-over's data, and the request form's choices.

#include "certificados/valores_certificado.h"
#include "models/calibracion_acreditada_model.h"
#include "models/empresa_model.h"
#include "models/equipo_model.h"
#include "models/ubicacion_model.h"
#include "models/user_model.h"
#include "services/logistica_service.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvan {

// One input of the stage dialog: the key it is stored under in the item's "datos", its label,
// its kind ("texto", "fecha", "bool", "numero", "opciones") and, for "opciones", the option keys.
struct CampoEtapa {
    QString clave;
    QString etiqueta;
    QString tipo;
    QStringList opciones{};
};

// The stage -> inputs table, in order (a field under two stages is one record).
const std::vector<std::pair<QString, std::vector<const CampoEtapa*>>>& camposPorEtapa();
std::vector<const CampoEtapa*> camposDeEtapa(const QString& etapa);
// The stage -> attachment categories table, in order; empty for any other stage.
QStringList adjuntosPorEtapa(const QString& etapa);

namespace reglas_calibracion {

// The state filter's chips: label and filter value ("" for all).
const std::vector<std::pair<QString, QString>>& filtros();
// The requests whose state equals the filter (all when it is empty), in the holder's order.
std::vector<CalibracionAcreditadaModel> filtradas(const std::vector<CalibracionAcreditadaModel>& todas, const QString& filtro);

// What the signed-in user may do on the detail: all false without a user.
struct Permisos {
    bool gestionar = false;
    bool crear = false;
    bool liberar = false;
};
// Whether an item gets its stage buttons (manage, or create on a direct-delivery request) and its
// hand-over button (release, reception modality, "retornado").
bool conBotonesEtapa(const Permisos& p, const CalibracionAcreditadaModel& s);
bool conEntregaLogistica(const Permisos& p, const CalibracionAcreditadaModel& s, const CalibracionEquipoModel& e);

// The detail's label and value pairs, those with a value, in order ("Fecha" always).
std::vector<std::pair<QString, QString>> paresSolicitud(const CalibracionAcreditadaModel& s);
// The item card's header, its serial line, and one line per stage value with a text.
QString encabezadoEquipo(const CalibracionEquipoModel& e);
QString lineaSerial(const CalibracionEquipoModel& e);
QStringList lineasDatos(const CalibracionEquipoModel& e);
// A value as a card shows it: "Sí"/"No", dates (keys beginning with "fecha") as dd/MM/yyyy, else
// its text form.
QString valorMostrado(const std::string& clave, const Json& valor);

// The stage dialog's working values when it opens: the item's data, with the user's name as
// the person responsible at reception and the request's laboratory at the two shipping stages,
// when the item has none stored.
Json valoresIniciales(const CalibracionAcreditadaModel& s, const CalibracionEquipoModel& e, const QString& etapa,
                      const QString& nombreUsuario);
// The values sent: those of the stage's fields that the working values hold, in table order.
Json valoresEnviados(const QString& etapa, const Json& trabajo);
// The text of a category's button: "Certificado * (2 + guardado)".
QString textoBotonCategoria(const QString& categoria, const QString& etapa, int nuevos, bool guardado);
// An option as the drop-down shows it ("no_apto" -> "NO APTO").
QString textoOpcion(const QString& opcion);

// The hand-over's data: the external certificate number when the item has one, else its
// consecutive.
DatosLiberacion liberacionDe(const CalibracionAcreditadaModel& s, const CalibracionEquipoModel& e, const QString& usuarioId);

// The request form: active companies in plain character-code order of their names; the texts of
// a company and of a location in the drop-downs; a location's text for the request.
std::vector<EmpresaModel> empresasOfrecidas(const std::vector<EmpresaModel>& empresas);
QString textoEmpresa(const EmpresaModel& e);
QString textoUbicacion(const UbicacionModel& u);
QString sedeDe(const UbicacionModel& u);
// The seven keys of an instrument row, and the six visible ones with their labels.
const QStringList& clavesEquipo();
const std::vector<std::pair<QString, QString>>& camposVisiblesEquipo();
// A catalogue instrument as a row's values, and its tile's title and subtitle.
MapaTextos valoresDeCatalogo(const EquipoModel& e);
QString tituloCatalogo(const EquipoModel& e);
QString subtituloCatalogo(const EquipoModel& e);

}  // namespace reglas_calibracion
}  // namespace korvan
