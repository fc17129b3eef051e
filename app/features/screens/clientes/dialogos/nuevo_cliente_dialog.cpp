/*
 * Runs the four-step wizard that collects a new client company, its locations, their opening hours
 * and their contacts, then saves them all at once. mostrarPaso rebuilds the step's form and the
 * right-hand button each time a step is shown. siguientePaso validates the current form, copies
 * its data into the dialog's fields and moves on, so going back shows an empty form while the
 * fields keep the last data collected. On the last step, guardar runs guardarEnTransaccion inside
 * one database transaction through guardado_dialogo::guardar, then reloads the providers.
 * Locations are indexed with the main one at 0 and the branches after it, and the hours and
 * contacts maps use the same keys.
 */
#include "screens/clientes/dialogos/nuevo_cliente_dialog.h"

#include "database/app_database.h"
#include "screens/clientes/dialogos/guardado_dialogo.h"
#include "screens/clientes/dialogos/steps/contacto_step.h"
#include "screens/clientes/dialogos/steps/empresa_step.h"
#include "screens/clientes/dialogos/steps/horario_step.h"
#include "screens/clientes/dialogos/steps/ubicacion_step.h"
#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/horario_empresa_provider.h"
#include "providers/ubicacion_provider.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvan {

namespace {

// Both arrays are indexed by step number 0 to 3, so each needs kPasos entries for mostrarPaso and
// paintEvent.
const char* const kEtiquetasPasos[] = {"Empresa", "Ubicación", "Horario", "Contacto"};
const char* const kEncabezados[] = {"Empresa", "Ubicación", "Horario de atención", "Contacto"};
constexpr QRgb kAzulPaso = 0x1565C0;
constexpr QRgb kGrisPaso = 0xE0E0E0;

// Four numbered circles joined by lines, with their labels: the current step and those before
// it in blue with a white number, the others grey with a black number.
class IndicadorPasos : public QWidget {
public:
    IndicadorPasos() {
        setObjectName(QStringLiteral("indicadorPasos"));
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The accessible description counts from 1: step index 2 reads "Paso 3 de 4".
    void establecerPaso(int paso) {
        _paso = paso;
        setAccessibleDescription(QStringLiteral("Paso %1 de %2").arg(paso + 1).arg(NuevoClienteDialog::kPasos));
        update();
    }
    QSize sizeHint() const override { return {400, 64}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        constexpr int kDiametro = 30;
        const int n = NuevoClienteDialog::kPasos;
        // Each step gets an equal horizontal slot: with a width of 400, each slot is 100 wide and
        // the circle centres sit at x = 50, 150, 250 and 350.
        const qreal tramo = static_cast<qreal>(width()) / n;
        for (int i = 0; i < n; ++i) {
            const QPointF centro(tramo * (i + 0.5), kDiametro / 2.0 + 2);
            // A line joins each circle to the next, with a 4-pixel gap beside each circle; no line
            // follows the last circle.
            if (i + 1 < n) {
                // The line after circle i turns blue once the current step is past i; for example,
                // on step 2 the first two lines are blue.
                p.setPen(QPen(QColor(i < _paso ? kAzulPaso : kGrisPaso), 2));
                p.drawLine(QPointF(centro.x() + kDiametro / 2.0 + 4, centro.y()),
                           QPointF(centro.x() + tramo - kDiametro / 2.0 - 4, centro.y()));
            }
            // Circles up to and including the current step are drawn as active.
            const bool activo = i <= _paso;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(activo ? kAzulPaso : kGrisPaso));
            p.drawEllipse(centro, kDiametro / 2.0, kDiametro / 2.0);
            p.setPen(activo ? Qt::white : Qt::black);
            p.setFont(fuente(14, QFont::Bold));
            p.drawText(QRectF(centro.x() - kDiametro / 2.0, centro.y() - kDiametro / 2.0, kDiametro, kDiametro),
                       Qt::AlignCenter, QString::number(i + 1));
            p.setPen(QColor(activo ? colores::azulOscuro : colores::grisTexto));
            p.setFont(fuente(12, activo ? QFont::DemiBold : QFont::Normal));
            // The label sits under its circle, centred in the step's slot.
            p.drawText(QRectF(tramo * i, kDiametro + 8, tramo, 20), Qt::AlignHCenter | Qt::AlignTop,
                       QString::fromUtf8(kEtiquetasPasos[i]));
        }
    }

private:
    int _paso = 0;
};

// Names a location in messages by its trimmed name, or by its address when the name is missing or
// blank.
QString nombreOdireccion(const UbicacionModel& u) {
    const QString nombre = u.nombre.value_or(QString()).trimmed();
    return nombre.isEmpty() ? u.direccion : nombre;
}

}  // namespace

NuevoClienteDialog::NuevoClienteDialog(QWidget* contexto, ContextoClientes clientes)
    : DialogoFormulario(contexto, {.titulo = QStringLiteral("Nueva Empresa"),
                                   .botones = {{QStringLiteral("Cancelar"), Rol::texto, QStringLiteral("botonIzquierdo")}},
                                   .ancho = 800,
                                   .altoMaximo = 650,
                                   .ocuparVentana = true,
                                   // The left button goes back a step, or leaves from the first.
                                   .alPulsar = [this](int) {
                                       botonIzquierdo();
                                       return false;
                                   }}),
      _clientes(clientes) {
    setObjectName(QStringLiteral("nuevoClienteDialog"));
    auto* indicador = new IndicadorPasos;
    _indicador = indicador;
    // The indicator and the step's heading sit above the scrolling form.
    agregarSobreCuerpo(_indicador);
    _encabezado = etiquetaTexto(QString(), fuente(18, QFont::Bold), QColor(colores::azulOscuro));
    _encabezado->setObjectName(QStringLiteral("encabezadoPaso"));
    agregarSobreCuerpo(_encabezado);
    _izquierdo = boton(0);
    // mostrarPaso(0) creates the first form, so focus can be set only after this call.
    mostrarPaso(0);
    establecerFoco(_formulario);
}

void NuevoClienteDialog::mostrarPaso(int paso) {
    _paso = paso;
    // _indicador is always the IndicadorPasos created in the constructor, so this cast holds.
    static_cast<IndicadorPasos*>(_indicador)->establecerPaso(paso);
    _encabezado->setText(QString::fromUtf8(kEncabezados[paso]));
    _izquierdo->setText(paso == 0 ? QStringLiteral("Cancelar") : QStringLiteral("Atrás"));

    // Each time a step is shown its form starts afresh.
    if (_formulario) {
        _formulario->hide();
        // Hiding makes the old form vanish at once, and deleteLater defers its deletion to the
        // event loop.
        _formulario->deleteLater();
    }
    // The main location comes first, then the branches; position i here is the key i that the
    // hours and contacts maps use in guardarEnTransaccion.
    std::vector<UbicacionModel> ubicaciones;
    if (_principal) ubicaciones.push_back(*_principal);
    ubicaciones.insert(ubicaciones.end(), _sedes.begin(), _sedes.end());
    switch (paso) {
    case 0: _formulario = new EmpresaStep; break;
    case 1: _formulario = new UbicacionStep(TipoUbicacion::empresa, true); break;
    case 2: _formulario = new HorarioStep(ubicaciones); break;
    default: _formulario = new ContactoStep(ubicaciones); break;
    }
    columna()->addWidget(_formulario);
    _formulario->show();
    // Each new step starts scrolled to the top.
    desplazable()->verticalScrollBar()->setValue(0);

    // The right button is made again for its step: "Siguiente", or "Guardar" on the last.
    if (_derecho) {
        _derecho->hide();
        // The old button may be the one whose press led here, so its deletion is deferred rather
        // than done inside its own handler.
        _derecho->deleteLater();
    }
    // Step 3 (kPasos - 1) gets "Guardar"; steps 0 to 2 get "Siguiente".
    _derecho = guardado_dialogo::botonPrincipal(paso == kPasos - 1 ? QStringLiteral("Guardar") : QStringLiteral("Siguiente"),
                                                [this] {
        lanzarSinEsperar(this, [](Dueno<NuevoClienteDialog> yo) { return yo->siguientePaso(); }, QStringLiteral("NUEVO CLIENTE: "));
    });
    agregarAFilaBotones(_derecho);
    _derecho->show();
}

void NuevoClienteDialog::botonIzquierdo() {
    // While a save runs, neither going back nor leaving is allowed.
    if (_guardando) return;
    if (_paso == 0) {
        terminar();
        return;
    }
    mostrarPaso(_paso - 1);
}

void NuevoClienteDialog::establecerGuardando(bool guardando) {
    _guardando = guardando;
    _izquierdo->setEnabled(!guardando);
    _derecho->establecerCargando(guardando);
}

QCoro::Task<> NuevoClienteDialog::siguientePaso() {
    // The awaits below go through yo, which ties each wait to this dialog.
    const Dueno<NuevoClienteDialog> yo(this);
    if (_guardando) co_return;
    switch (_paso) {
    case 0: {
        auto* paso = static_cast<EmpresaStep*>(_formulario);
        // An invalid form keeps the wizard on this step, with no message shown from here.
        if (!paso->validarFormulario()) co_return;
        _empresa = paso->obtenerDatos();
        mostrarPaso(1);
        co_return;
    }
    case 1: {
        auto* paso = static_cast<UbicacionStep*>(_formulario);
        if (!paso->validarFormulario()) co_return;
        // The main location and its branches come from the same form; moving forward again after
        // going back replaces the values stored earlier.
        _principal = paso->obtenerDatos();
        _sedes = paso->obtenerSedes();
        mostrarPaso(2);
        co_return;
    }
    case 2: {
        auto* paso = static_cast<HorarioStep*>(_formulario);
        // Unlike the other steps, an invalid schedule is reported here with a message.
        if (paso->validarHorario()) {
            _horarios = paso->obtenerTodosLosHorarios();
            mostrarPaso(3);
            co_return;
        }
        auto aviso = mostrarMensaje(this, QStringLiteral("Complete correctamente el horario de atención."), {.error = true});
        co_await yo(std::move(aviso));
        co_return;
    }
    default: {
        auto* paso = static_cast<ContactoStep*>(_formulario);
        if (!paso->validarFormulario()) co_return;
        // Guards against reaching the last step without the data from steps 0 and 1.
        if (!_empresa || !_principal) {
            auto aviso = mostrarMensaje(this, QStringLiteral("Faltan los datos de empresa o ubicación."), {.error = true});
            co_await yo(std::move(aviso));
            co_return;
        }
        // The contacts are passed along rather than stored, since only this save needs them.
        auto guardado = guardar(paso->obtenerTodosLosContactos());
        co_await yo(std::move(guardado));
        co_return;
    }
    }
}

QString NuevoClienteDialog::guardarEnTransaccion(const std::map<int, std::vector<ContactoModel>>& contactos,
                                                 std::vector<UbicacionModel>& guardadas) {
    const auto log = [](const char* etiqueta, const QString& texto) {
        diagnostico::escribir(diagnostico::categoria::clientes(), QString::fromUtf8(etiqueta), texto);
    };
    // Every add here runs inside the caller's transaction, so a throw anywhere below undoes the
    // company and every location, hour and contact added before it.
    const EmpresaModel empresa = _clientes.empresas.agregarEmpresaEnTransaccion(*_empresa);
    const QString empresaId = empresa.id.value_or(QString());
    log("EMPRESA ID: ", empresaId);

    const UbicacionModel principal = _clientes.ubicaciones.agregarUbicacionEnTransaccion(
        _principal->copyWith({.empresaId = empresaId, .tipo = TipoUbicacion::empresa}));
    if (!principal.id || principal.id->isEmpty()) throw Fallo(QStringLiteral("La ubicación fue guardada sin ID"));
    log("UBICACION ID: ", *principal.id);
    guardadas.push_back(principal);

    for (const UbicacionModel& sede : _sedes) {
        // A branch takes the new company's id; it keeps its own empresaId only when the company
        // came back without one.
        const std::optional<QString> deEmpresa = empresa.id ? empresa.id : sede.empresaId;
        const UbicacionModel guardada = _clientes.ubicaciones.agregarUbicacionEnTransaccion(
            sede.copyWith({.empresaId = deEmpresa, .tipo = TipoUbicacion::sede}));
        if (!guardada.id || guardada.id->isEmpty()) {
            throw Fallo(QStringLiteral("No se pudo guardar la sede: ") + sede.nombre.value_or(QString()));
        }
        guardadas.push_back(guardada);
        log("SEDE GUARDADA: ", sede.nombre.value_or(QString()) + QStringLiteral(" - ID: ") + *guardada.id);
    }

    // i matches mostrarPaso's list: 0 is the main location and 1 onward are the branches in order,
    // so _horarios[i] belongs to guardadas[i].
    for (std::size_t i = 0; i < guardadas.size(); ++i) {
        const UbicacionModel& u = guardadas[i];
        if (!u.id || u.id->isEmpty()) {
            throw Fallo(QStringLiteral("La ubicación ") + nombreOdireccion(u) + QStringLiteral(" no tiene un ID válido."));
        }
        const auto horarios = _horarios.find(static_cast<int>(i));
        // A location with no entry in the map simply gets no hours.
        if (horarios == _horarios.end()) continue;
        for (const HorarioEmpresaModel& h : horarios->second) {
            // Each hour is stored against the saved location's id.
            _clientes.horarios.agregarHorarioEnTransaccion(h.copyWith(std::nullopt, *u.id));
        }
    }

    for (std::size_t i = 0; i < guardadas.size(); ++i) {
        const UbicacionModel& u = guardadas[i];
        if (!u.id || u.id->isEmpty()) {
            throw Fallo(QStringLiteral("No se puede guardar el contacto porque la ubicación no tiene un ID válido."));
        }
        const auto deUbicacion = contactos.find(static_cast<int>(i));
        // Unlike hours, contacts are required: every location needs exactly two, or the whole save
        // fails and is undone. For example, a main location plus one branch needs keys 0 and 1,
        // each with 2 contacts.
        if (deUbicacion == contactos.end() || deUbicacion->second.size() != 2) {
            throw Fallo(QStringLiteral("Faltan los contactos de ") + nombreOdireccion(u) + QStringLiteral("."));
        }
        for (const ContactoModel& c : deUbicacion->second) {
            _clientes.contactos.agregarContactoEnTransaccion(c.copyWith(std::nullopt, *u.id));
        }
        log("CONTACTOS GUARDADOS PARA: ", nombreOdireccion(u) + QStringLiteral(" - ID: ") + *u.id);
    }
    return empresaId;
}

QCoro::Task<> NuevoClienteDialog::guardar(std::map<int, std::vector<ContactoModel>> contactos) {
    auto guardado = guardado_dialogo::guardar<NuevoClienteDialog>(
        this, QStringLiteral("NUEVO CLIENTE: "),
        [contactos](NuevoClienteDialog& d) {
            std::vector<UbicacionModel> guardadas;
            // transaccion returns what the lambda returns; guardadas is filled inside it, so the
            // reloads below know every saved location.
            const QString empresaId = d._clientes.db.transaccion([&] { return d.guardarEnTransaccion(contactos, guardadas); });
            // This is set right after the commit and before the reloads, so the wizard counts as
            // saved once the data is stored.
            d._guardado = true;
            // The lists see the new client only once it has been committed.
            d._clientes.empresas.cargarEmpresas();
            d._clientes.ubicaciones.cargarUbicaciones(empresaId);
            d._clientes.contactos.cargarContactos();
            // Hours are reloaded for each saved location; every id here was checked to be
            // non-empty inside the transaction.
            for (const UbicacionModel& u : guardadas) d._clientes.horarios.cargarHorariosPorUbicacion(*u.id);
        },
        [](const QString& error) { return QStringLiteral("Error al guardar: ") + error; });
    co_await std::move(guardado);
}

QCoro::Task<bool> NuevoClienteDialog::ejecutar(QWidget* contexto, ContextoClientes clientes) {
    // The dialog's guardado() becomes the result, so a cancelled wizard gives false.
    return guardado_dialogo::ejecutarHastaGuardar(new NuevoClienteDialog(contexto, clientes));
}

}  // namespace korvan
