#pragma once

// The final save of a service report, without widgets: it checks the form, writes the report and
// everything the visit produced (catalogue instruments, handled instruments, photos, parts used,
// damaged parts, the consumption of the technician's stock, the service's instrument list and
// the receiver's signature), builds the service sheet, keeps it on the device and on the server,
// shows it, and ends the form's drafts. Each module writes in its own transaction in that order,
// except the parts used, the damaged parts and the consumption, which commit together: a refused
// consumption leaves all three as they were.
//
// It talks to the stores and to the person through two interfaces, so that tests run it with
// fakes; the application's are `ColaboradoresInformeRaiz` (below) and the form's dialogs.
//
// Decisions the save makes beyond the plain steps:
// - It survives being cut off (a check, a failure, the signature dialog closed, the process
//   ended) and repeated, also by a new form over the restored draft: before writing anything
//   it gives each block the id of the catalogue instrument it may have to create and writes the
//   draft at once; photos carry their ids from the form. A repeated save then finds the
//   catalogue instrument by the block's link, by that reserved id or, for a draft that knew
//   neither, by its serial among the service company's instruments (one that belongs to no other
//   block: not taken by an earlier block, nor named by another block's link or reserved id, so
//   two blocks of one serial are two instruments); the handled instrument by service and
//   catalogue instrument; each photo by its id; a new damaged part by the form's id or else by the
//   service's stored, not received one of the same part that no entry of the form names; the
//   parts used by handled instrument and part, whose consumption moves only the difference.
// - The event loop gets a turn between the writes (each its own transaction; the photos of a
//   block a few at a time), so the window answers while the save runs.
// - Before the service's instrument list and signature are written, the form's own service is
//   selected, so the list, the signature and the sheet always belong to it.
// - A service without id is refused before anything is written.

#include "informes/estado_informe_general.h"
#include "models/contacto_model.h"
#include "models/equipo_intervenido_model.h"
#include "models/equipo_model.h"
#include "models/evidencia_fotografica_model.h"
#include "models/informe_general_model.h"
#include "models/inventario_model.h"
#include "models/inventario_tecnico_model.h"
#include "models/repuesto_dado_de_baja_model.h"
#include "models/repuesto_utilizado_model.h"
#include "models/servicio_tecnico_model.h"
#include "repositories/pdf_local_store.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class ApiClient;
class HojaServicioPdfService;

// What the stores of the save do; every call may raise, which ends the save with its message.
class ColaboradoresGuardado {
public:
    virtual ~ColaboradoresGuardado() = default;

    // Stores and queues the report (a stored report of the service keeps its id).
    virtual void crearInforme(const InformeGeneralModel& informe) = 0;
    virtual std::optional<EquipoModel> equipoPorId(const QString& id) = 0;
    // The company's instruments of the same serial (or, without serial, internal serial), in order.
    virtual std::vector<EquipoModel> equiposPorSerial(const QString& empresaId, const QString& serial, const QString& serialInterno) = 0;
    // The new catalogue instrument as stored.
    virtual EquipoModel agregarEquipo(const EquipoModel& equipo) = 0;
    virtual void actualizarEquipo(const EquipoModel& equipo) = 0;
    virtual std::optional<EquipoIntervenidoModel> intervenidoPorServicioYEquipo(const QString& servicioId, const QString& equipoId) = 0;
    virtual QCoro::Task<> guardarIntervenido(EquipoIntervenidoModel equipo, bool nuevo) = 0;
    // Replaces the stored photos of one handled instrument (each photo under its own id).
    virtual QCoro::Task<> sincronizarFotos(QString intervenidoId, std::vector<EvidenciaFotograficaModel> fotos, QString servicioId) = 0;
    // The service's stored damaged parts.
    virtual std::vector<RepuestoDadoDeBajaModel> bajasDelServicio(const QString& servicioId) = 0;
    virtual std::vector<RepuestoUtilizadoModel> repuestosDelServicio(const QString& servicioId) = 0;
    // The part of the general stock (read again); none when it is gone.
    virtual std::optional<InventarioModel> repuestoDelInventario(const QString& inventarioId) = 0;
    virtual std::optional<InventarioTecnicoModel> saldoDe(const QString& tecnicoId, const QString& inventarioId) = 0;
    // The service's parts used replaced by `usados`, the damaged parts stored and the
    // technician's stock brought to `usados`, all in one transaction. False, with nothing
    // written, when the consumption is refused.
    virtual bool guardarRepuestosYConsumo(const std::vector<RepuestoUtilizadoModel>& usados,
                                          const std::vector<RepuestoDadoDeBajaModel>& bajas, const QString& servicioId,
                                          const QString& tecnicoId) = 0;
    // Selects the stored copy of the service and gives the selected one.
    virtual ServicioTecnicoModel seleccionarServicio(const ServicioTecnicoModel& servicio) = 0;
    // Stores the changed service with its queued update and selects it.
    virtual void actualizarServicio(const ServicioTecnicoModel& servicio) = 0;
    virtual std::optional<ContactoModel> contactoPorId(const QString& id) = 0;
    virtual QCoro::Task<QByteArray> generarPdf(ServicioTecnicoModel servicio) = 0;
    // Keeps the sheet on the device and uploads it; whether the upload succeeded.
    virtual QCoro::Task<bool> guardarPdf(QByteArray pdf, QString nombreArchivo, QString servicioId) = 0;
};

// The receiver's name, position and signature (PNG).
struct FirmaQuienRecibe {
    QString nombre;
    QString cargo;
    QByteArray firma;
};

// What the save shows the person, and whether its form is still shown.
class DialogosGuardado {
public:
    virtual ~DialogosGuardado() = default;

    virtual bool formularioMostrado() const = 0;
    // The error dialog; done when it was closed.
    virtual QCoro::Task<> mostrarError(QString texto) = 0;
    // The receiver's signature dialog; none when it was closed without one.
    virtual QCoro::Task<std::optional<FirmaQuienRecibe>> firmar(std::optional<ContactoModel> contacto) = 0;
    // The preview page of the sheet; done when the person has left it.
    virtual QCoro::Task<> vistaPrevia(QByteArray pdf, QString titulo, QString nombreArchivo) = 0;
    // The success dialog, whose acceptance closes the form; done when it was closed.
    virtual QCoro::Task<> mostrarExito(QString texto) = 0;
};

enum class ResultadoGuardado {
    completado,
    detenido,     // a check, a failure or the signature dialog stopped it; what was written stays
    abandonado,   // the form went away on the way
    ocupado,      // a save of the form was running, or the form cannot be saved now
};

// The save of the form `estado`. Runs once at a time per form (a call meanwhile answers
// `ocupado`); nothing while the form is loading, after a failed loading or once it was saved.
QCoro::Task<ResultadoGuardado> guardarInformeGeneral(QPointer<EstadoInformeGeneral> estado,
                                                     std::shared_ptr<ColaboradoresGuardado> colaboradores,
                                                     std::shared_ptr<DialogosGuardado> dialogos);

// The application's stores: the root's holders the form reads from, the service sheet and the
// report PDF storage over `api`. All of them outlive the save.
class ColaboradoresInformeRaiz : public ColaboradoresGuardado {
public:
    ColaboradoresInformeRaiz(FuentesInforme fuentes, HojaServicioPdfService& hoja, ApiClient& api,
                             PdfLocalStore almacen = PdfLocalStore());

    void crearInforme(const InformeGeneralModel& informe) override;
    std::optional<EquipoModel> equipoPorId(const QString& id) override;
    std::vector<EquipoModel> equiposPorSerial(const QString& empresaId, const QString& serial, const QString& serialInterno) override;
    EquipoModel agregarEquipo(const EquipoModel& equipo) override;
    void actualizarEquipo(const EquipoModel& equipo) override;
    std::optional<EquipoIntervenidoModel> intervenidoPorServicioYEquipo(const QString& servicioId, const QString& equipoId) override;
    QCoro::Task<> guardarIntervenido(EquipoIntervenidoModel equipo, bool nuevo) override;
    QCoro::Task<> sincronizarFotos(QString intervenidoId, std::vector<EvidenciaFotograficaModel> fotos, QString servicioId) override;
    std::vector<RepuestoDadoDeBajaModel> bajasDelServicio(const QString& servicioId) override;
    std::vector<RepuestoUtilizadoModel> repuestosDelServicio(const QString& servicioId) override;
    std::optional<InventarioModel> repuestoDelInventario(const QString& inventarioId) override;
    std::optional<InventarioTecnicoModel> saldoDe(const QString& tecnicoId, const QString& inventarioId) override;
    bool guardarRepuestosYConsumo(const std::vector<RepuestoUtilizadoModel>& usados, const std::vector<RepuestoDadoDeBajaModel>& bajas,
                                  const QString& servicioId, const QString& tecnicoId) override;
    ServicioTecnicoModel seleccionarServicio(const ServicioTecnicoModel& servicio) override;
    void actualizarServicio(const ServicioTecnicoModel& servicio) override;
    std::optional<ContactoModel> contactoPorId(const QString& id) override;
    QCoro::Task<QByteArray> generarPdf(ServicioTecnicoModel servicio) override;
    QCoro::Task<bool> guardarPdf(QByteArray pdf, QString nombreArchivo, QString servicioId) override;

private:
    FuentesInforme _fuentes;
    HojaServicioPdfService& _hoja;
    ApiClient& _api;
    PdfLocalStore _almacen;
};

}  // namespace korvan
