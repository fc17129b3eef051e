#pragma once

#include "models/empresa_model.h"
#include "models/solicitud_ingreso_model.h"
#include "models/ubicacion_model.h"
#include "screens/laboratorio/guardado_ingreso.h"
#include "utils/temporizadores.h"
#include "widgets/lista_responsiva.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvan {

// One of the two request types: a title, a subtitle and a round mark, checked when chosen.
class OpcionTipoIngreso : public QAbstractButton {
    Q_OBJECT
public:
    OpcionTipoIngreso(const QString& titulo, const QString& subtitulo, QWidget* padre = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QString _subtitulo;
};

// The first step of an admission request: the requester, the client company (searched among
// the active companies by name or NIT) and its site, the billing data, the addressee of the
// report, the request type and the number of instruments. What is typed is kept as the signed-in
// user's header draft 500 ms after the last change (and given back when the screen opens again);
// "Continuar con los equipos" builds the request and opens the items screen with it. Nothing is
// stored here but the draft. Once the items screen has saved the request, this screen takes a
// new request id (the form keeps its texts): the next request is another one. An id restored
// from a draft whose request's save has already ended is renewed the same way.
class CrearSolicitudIngresoScreen : public QWidget {
    Q_OBJECT
public:
    // The eleven text fields, in the order of the draft's listeners.
    enum class Campo {
        empresa,
        cantidad,
        nit,
        centroCostos,
        correoFacturacion,
        observacionesFacturacion,
        aNombreDe,
        direccionInforme,
        telefonoInforme,
        ciudadInforme,
        correoInforme
    };
    static constexpr std::size_t kCampos = 11;
    static constexpr std::chrono::milliseconds kEsperaBorrador{500};
    using ListaEmpresas = ListaResponsiva<EmpresaModel>;

    // The holders must outlive the screen; the draft's timer comes from `temporizadores`.
    explicit CrearSolicitudIngresoScreen(ContextoIngreso contexto, FuenteTemporizadores& temporizadores = temporizadoresDelSistema(),
                                         QWidget* padre = nullptr);
    ~CrearSolicitudIngresoScreen() override;

    // The state of the form.
    const QString& solicitudId() const { return _solicitudId; }
    const std::optional<EmpresaModel>& empresa() const { return _empresa; }
    const std::optional<UbicacionModel>& ubicacion() const { return _ubicacion; }
    const QString& tipoSolicitud() const { return _tipo; }
    std::int64_t cantidad() const { return _cantidad; }
    bool restaurando() const { return _restaurando; }
    // The text of a field, and the field itself (a QLineEdit, or a QPlainTextEdit for the billing
    // observations).
    QString texto(Campo campo) const;
    QWidget* campo(Campo campo) const { return _campos[static_cast<std::size_t>(campo)]; }
    // The company matches shown under the search (hidden while there are none), and their count.
    ListaEmpresas* coincidencias() const { return _coincidencias; }
    int numeroCoincidencias() const;
    QComboBox* sede() const { return _sede; }
    QWidget* informacionSede() const { return _informacionSede; }
    QToolButton* botonMenos() const { return _menos; }
    QToolButton* botonMas() const { return _mas; }
    OpcionTipoIngreso* opcionTipo(const QString& tipo) const;
    QPushButton* botonContinuar() const { return _continuar; }
    QPushButton* botonRegistrarEmpresa() const { return _registrar; }
    // The search field's clear button "Limpiar empresa", shown while a company is selected.
    QAction* accionLimpiarEmpresa() const { return _limpiar; }
    QLabel* solicitadoPor() const { return _solicitadoPor; }

    // What the controls do.
    void seleccionarEmpresa(const EmpresaModel& empresa);
    void limpiarEmpresa();
    void elegirSede(int indice);
    void elegirTipo(const QString& tipo);
    void registrarEmpresa();
    void continuar();
    // Gives the form back from the signed-in user's header draft (run after the first frame).
    void restaurarBorradorInicial();
    // The form as typed (the header draft's content).
    reglas_ingreso::CabeceraSolicitud cabecera() const;
    // The request the form describes at `momento` (see "Continuar con los equipos").
    SolicitudIngresoModel construirSolicitud(const FechaHora& momento) const;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Flujos;
    void construir();
    QWidget* seccionSolicitud();
    QWidget* seccionCliente();
    QWidget* seccionFacturacion();
    QWidget* seccionInforme();
    QWidget* seccionTipo();
    void refrescar();
    void mostrarEmpresas();
    void mostrarCoincidencias();
    void mostrarSedes();
    void mostrarSede();
    void mostrarCantidad();
    void ponerTexto(Campo campo, const QString& texto);
    void alCambiarCampo(Campo campo);
    void cargarDatosInformeDesdeEmpresaYSede();
    void programarGuardadoBorrador();
    // Writes the header draft now; nothing while restoring, without a signed-in user or once the
    // screen is no longer shown. A failure is logged and gives false.
    bool guardarBorradorInicial();
    // A new request id (its request was saved) and no pending draft write.
    void renovarSolicitud();
    std::optional<QString> idBorrador() const;

    ContextoIngreso _contexto;
    FuenteTemporizadores& _temporizadores;
    std::unique_ptr<Temporizador> _temporizadorBorrador;
    QString _solicitudId;
    std::optional<EmpresaModel> _empresa;
    std::optional<UbicacionModel> _ubicacion;
    QString _tipo;
    std::int64_t _cantidad = 1;
    QString _busqueda;
    bool _restaurando = false;
    bool _pintada = false;

    std::array<QWidget*, kCampos> _campos{};
    QLabel* _fecha = nullptr;
    QLabel* _solicitadoPor = nullptr;
    ListaEmpresas* _coincidencias = nullptr;
    QWidget* _nit = nullptr;
    QComboBox* _sede = nullptr;
    QWidget* _informacionSede = nullptr;
    QLabel* _lineasSede = nullptr;
    OpcionTipoIngreso* _individual = nullptr;
    OpcionTipoIngreso* _masiva = nullptr;
    QToolButton* _menos = nullptr;
    QToolButton* _mas = nullptr;
    QLabel* _notaCantidad = nullptr;
    QPushButton* _registrar = nullptr;
    QPushButton* _continuar = nullptr;
    QAction* _limpiar = nullptr;
};

}  // namespace korvan
