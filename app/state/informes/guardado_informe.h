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
// - A catalogue instrument created for a block gets its id written onto the block, and a stored
//   new damaged part its id onto the form's entry, so a save repeated after a later check failed
//   updates them instead of creating them again.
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
    // The new catalogue instrument as stored.
    virtual EquipoModel agregarEquipo(const EquipoModel& equipo) = 0;
    virtual void actualizarEquipo(const EquipoModel& equipo) = 0;
    virtual std::optional<EquipoIntervenidoModel> intervenidoPorServicioYEquipo(const QString& servicioId, const QString& equipoId) = 0;
    virtual QCoro::Task<> guardarIntervenido(EquipoIntervenidoModel equipo, bool nuevo) = 0;
    // Replaces the stored photos of one handled instrument.
    virtual void sincronizarFotos(const QString& intervenidoId, const std::vector<EvidenciaFotograficaModel>& fotos,
                                  const QString& servicioId) = 0;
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
    EquipoModel agregarEquipo(const EquipoModel& equipo) override;
    void actualizarEquipo(const EquipoModel& equipo) override;
    std::optional<EquipoIntervenidoModel> intervenidoPorServicioYEquipo(const QString& servicioId, const QString& equipoId) override;
    QCoro::Task<> guardarIntervenido(EquipoIntervenidoModel equipo, bool nuevo) override;
    void sincronizarFotos(const QString& intervenidoId, const std::vector<EvidenciaFotograficaModel>& fotos,
                          const QString& servicioId) override;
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
