#pragma once

// The service report form's state without widgets: what the form shows and edits, its loading
// from what the device knows of the visit, and its drafts.
//
// Loading, from lowest to highest precedence: the empty form (one block); the stored report
// (report-level texts and recommendations); the planned catalogue instruments (the untouched
// first block is reused); the handled instruments already stored for the visit, which replace
// every block; the stored draft, which overrides report-level values, write-offs and the first
// blocks by position. Nothing can be changed until loading has ended; a loading that fails marks
// the state failed and it stays read-only (saving it would write over stored records).
//
// Drafts: every change made through the state's operations after loading schedules one write
// 500 ms after the last change (its text built away from the event loop); leaving the foreground
// (the life cycle's signal) and closing the state write at once, synchronously, but only once
// something was changed since loading ended (an untouched form's draft would outrank newer
// stored records at the next opening). The final save's end closes the drafts and deletes the
// stored one.

#include "informes/borrador_informe.h"
#include "informes/cadena_borradores.h"
#include "models/contacto_model.h"
#include "models/empresa_model.h"
#include "models/inventario_tecnico_model.h"
#include "models/servicio_tecnico_model.h"
#include "models/ubicacion_model.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;
class CicloVidaAplicacion;
class ContactoProvider;
class EmpresaProvider;
class EquipoIntervenidoProvider;
class EquipoProvider;
class EvidenciaFotograficaProvider;
class FuenteTemporizadores;
class InformeGeneralProvider;
class InventarioProvider;
class InventarioTecnicoProvider;
class RepuestoDadoDeBajaProvider;
class RepuestoUtilizadoProvider;
class ServicioTecnicoProvider;
class Temporizador;
class UbicacionProvider;

// What the form reads from; the root owns all of it, and it outlives the form.
struct FuentesInforme {
    AppDatabase& db;
    ServicioTecnicoProvider& servicios;
    EmpresaProvider& empresas;
    UbicacionProvider& ubicaciones;
    ContactoProvider& contactos;
    InformeGeneralProvider& informes;
    EquipoProvider& equipos;
    EquipoIntervenidoProvider& intervenidos;
    RepuestoUtilizadoProvider& usados;
    InventarioProvider& inventario;
    InventarioTecnicoProvider& inventarioTecnico;
    EvidenciaFotograficaProvider& fotos;
    RepuestoDadoDeBajaProvider& bajas;
    CicloVidaAplicacion& cicloVida;
    FuenteTemporizadores* temporizadores = nullptr;  // the event loop's when none
};

class EstadoInformeGeneral : public QObject {
    Q_OBJECT
public:
    enum class Fase { cargando, lista, fallida };

    EstadoInformeGeneral(ServicioTecnicoModel servicio, FuentesInforme fuentes, QObject* padre = nullptr);
    // Closing: the pending timer stops and, when drafts are on and something changed since
    // loading, the draft is written once more, at once.
    ~EstadoInformeGeneral() override;

    // The loading sequence (once). Its own failures mark the state failed; it ends quietly when
    // the state is destroyed meanwhile.
    QCoro::Task<> cargar();

    Fase fase() const { return _fase; }
    // Whether the values may change now: loading ended well and the report is not saved yet.
    bool editable() const { return _fase == Fase::lista && !_informeGuardado; }
    // The text the form shows for a failed loading.
    const QString& error() const { return _error; }
    // The visit (the service holder's copy once loaded) and what the loading found of it.
    const ServicioTecnicoModel& servicio() const { return _servicio; }
    const std::optional<EmpresaModel>& empresa() const { return _empresa; }
    const std::optional<UbicacionModel>& ubicacion() const { return _ubicacion; }
    const std::optional<ContactoModel>& contacto() const { return _contacto; }
    const std::vector<InventarioTecnicoModel>& inventarioTecnico() const { return _inventarioTecnico; }
    const ValoresInforme& valores() const { return _valores; }
    bool borradorActivo() const { return _borradorActivo; }
    bool informeGuardado() const { return _informeGuardado; }
    // Whether the final save runs now (set and cleared by it; the listeners are told).
    bool guardando() const { return _guardando; }
    void establecerGuardando(bool guardando);

    // Changes the values (false, and nothing changes, while they may not), tells the listeners
    // and schedules the draft.
    bool modificar(const std::function<void(ValoresInforme&)>& cambio);
    bool modificarBloque(std::size_t indice, const std::function<void(BloqueEquipo&)>& cambio);

    // The end of the final save: no draft is written any more, the writes already asked for
    // end, then the stored draft is deleted.
    static QCoro::Task<> terminarBorrador(QPointer<EstadoInformeGeneral> estado);
    // Until the draft writes asked for so far have run.
    QCoro::Task<> esperarBorradores();
    // The draft of the values as they are now, written through the queue and waited for (the
    // final save keeps what it reserves on the disk before it writes anything). Nothing while
    // drafts are not on.
    QCoro::Task<> escribirBorradorYEsperar();

signals:
    void cambiado();

private:
    QCoro::Task<> _cargarEquiposIntervenidos();
    void _cargarInformeExistente();
    void _agregarEquipoDesdeServicio(const EquipoModel& equipo);
    QCoro::Task<> _restaurarBorrador();
    // The bytes of the restored photos that the draft named by id only: from the photos the
    // loading holds, else the draft's kept photos, else the stored ones (a photo found nowhere
    // is left out), with a turn of the event loop between reads.
    QCoro::Task<ValoresInforme> _ponerBytesDeFotos(ValoresInforme valores);
    void _programarGuardadoBorrador();
    void _guardarBorradorLocal();
    void _guardarBorradorAhora();
    void _alSalirDelPrimerPlano();
    bool _escribeAlSalir() const { return _borradorActivo && !_restaurandoBorrador && _cambiadoTrasCarga; }
    void _fallar(std::exception_ptr error);

    FuentesInforme _fuentes;
    ServicioTecnicoModel _servicio;
    std::optional<EmpresaModel> _empresa;
    std::optional<UbicacionModel> _ubicacion;
    std::optional<ContactoModel> _contacto;
    std::vector<InventarioTecnicoModel> _inventarioTecnico;
    ValoresInforme _valores;
    Fase _fase = Fase::cargando;
    QString _error;
    bool _cargaIniciada = false;
    bool _borradorActivo = false;
    bool _restaurandoBorrador = false;
    bool _informeGuardado = false;
    bool _cambiadoTrasCarga = false;
    bool _guardando = false;
    std::shared_ptr<CadenaBorradores> _cadena;
    std::unique_ptr<Temporizador> _temporizador;
};

}  // namespace korvan
