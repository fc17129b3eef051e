/*
 * Builds the own-equipment form on the shared record form: text fields, choices for category,
 * state and responsible, a calibration-date row with its own picker, and observations. The
 * constructor fills every widget from `_base`, which is either the edited record or a new one with
 * category Pesaje and state Disponible. Pressing Guardar checks code, name and quantity through
 * the equipment rules, builds a copy of `_base` from the widgets and hands it to the save
 * callback. Any other button index returns false without reading the fields.
 */
#include "screens/inventario/dialogo_equipo_propio.h"

#include "screens/inventario/reglas_equipos_propios.h"
#include "theme.h"
#include "utils/tareas.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/selector_fecha.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

namespace re = reglas_equipos_propios;

namespace {
// Label prefix given both to the base form and to the picker task started by this form.
const QString kEtiquetaFormularioEquipo = QStringLiteral("INVENTARIO EQUIPOS: ");
}  // namespace

FormularioEquipoPropio::FormularioEquipoPropio(QWidget* contexto, std::optional<InventarioEquipoModel> equipo,
                                               const std::vector<UserModel>& usuarios)
    : FormularioRegistro(contexto, {.titulo = equipo ? QStringLiteral("Editar equipo") : QStringLiteral("Nuevo equipo"),
                                   .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")},
                                               {QStringLiteral("Guardar"), Rol::principal, QStringLiteral("botonGuardar")}},
                                   .ancho = 600,
                                   .alPulsar = [this](int boton) { return pulsar(boton); }},
                         kEtiquetaFormularioEquipo) {
    setObjectName(QStringLiteral("formularioEquipoPropio"));
    // Editing copies the whole record. `pulsar` starts from this copy, so fields the form never
    // shows are handed back unchanged.
    if (equipo) {
        _base = *equipo;
    } else {
        _base.categoria = QStringLiteral("Pesaje");
        _base.estado = QStringLiteral("Disponible");
    }
    agregarCampo(QStringLiteral("Código interno"), _base.codigoInterno);
    agregarCampo(QStringLiteral("Nombre"), _base.nombre);
    // An absent optional text shows as an empty field. On save, each of these fields is read back
    // through `re::textoNulo`.
    agregarCampo(QStringLiteral("Rango"), _base.rango.value_or(QString()));
    agregarCampo(QStringLiteral("Referencia"), _base.referencia.value_or(QString()));

    // A stored value outside a choice's items shows no selection and stays unless another is picked.
    _categoria = agregarSeleccion(QStringLiteral("Categoría"), re::categorias().mid(1), _base.categoria);

    agregarCampo(QStringLiteral("Marca"), _base.marca.value_or(QString()));
    agregarCampo(QStringLiteral("Modelo"), _base.modelo.value_or(QString()));
    agregarCampo(QStringLiteral("Serial"), _base.serial.value_or(QString()));
    agregarCampo(QStringLiteral("Cantidad"), QString::number(_base.cantidad), true);

    _estado = agregarSeleccion(QStringLiteral("Estado"), re::estados(), _base.estado);

    _responsable = agregarSeleccion(QStringLiteral("Responsable"));
    // "Sin asignar" carries an empty id, and on save an empty id clears the responsible user.
    _responsable->addItem(QStringLiteral("Sin asignar"), QString());
    for (const auto& [id, nombre] : re::candidatosResponsable(usuarios)) _responsable->addItem(nombre, id);
    // A stored id missing from the candidates makes findData give -1, so nothing is selected.
    // `pulsar` then skips the responsible and keeps the stored one.
    _responsable->setCurrentIndex(_base.responsableUsuarioId ? _responsable->findData(*_base.responsableUsuarioId) : 0);

    agregarCampo(QStringLiteral("Certificado de calibración"), _base.certificadoCalibracion.value_or(QString()));

    auto* filaFecha = new QWidget;
    auto* h = new QHBoxLayout(filaFecha);
    h->setContentsMargins(0, 0, 0, 0);
    _textoFecha = new QLabel;
    _textoFecha->setFont(fuente(16));
    h->addWidget(_textoFecha, 1);
    _quitarFecha = new QPushButton(QStringLiteral("Quitar fecha"));
    _quitarFecha->setObjectName(QStringLiteral("botonQuitarFecha"));
    _quitarFecha->setFlat(true);
    // Removing the date goes through establecerFecha, so the label, the button's visibility and
    // `_fecha` change together.
    connect(_quitarFecha, &QPushButton::clicked, this, [this] { establecerFecha(std::nullopt); });
    h->addWidget(_quitarFecha);
    auto* calendario = new QPushButton(icono(Icono::calendario), QString());
    calendario->setObjectName(QStringLiteral("botonSeleccionarFecha"));
    calendario->setToolTip(QStringLiteral("Seleccionar fecha"));
    calendario->setAccessibleName(QStringLiteral("Seleccionar fecha"));
    // The calendar button starts the asynchronous picker. A cancelled pick leaves the date as it
    // was.
    connect(calendario, &QPushButton::clicked, this, &FormularioEquipoPropio::elegirFechaCalibracion);
    h->addWidget(calendario);
    columna()->addWidget(conEtiqueta(QStringLiteral("Fecha de calibración"), filaFecha));
    // The stored timestamp is turned to local time and only its year, month and day are kept. On
    // save the date is rebuilt from those three through FechaHora::local, so any time of day is
    // not carried back.
    if (_base.fechaCalibracion) {
        const FechaHora f = _base.fechaCalibracion->aLocal();
        establecerFecha(QDate(f.anio(), f.mes(), f.dia()));
    } else {
        establecerFecha(std::nullopt);
    }

    _observaciones = agregarObservaciones(_base.observaciones.value_or(QString()));
}

// This is the only place the date changes. The "dd/MM/yyyy" label, or "Sin fecha" for none, and
// "Quitar fecha" (shown only while a date exists) always match `_fecha`.
void FormularioEquipoPropio::establecerFecha(std::optional<QDate> fecha) {
    _fecha = fecha;
    _textoFecha->setText(fecha ? fecha->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Sin fecha"));
    _quitarFecha->setVisible(fecha.has_value());
}

QDate FormularioEquipoPropio::inicioSelector() const {
    // The opening day is left to the equipment rules, given the current choice and today.
    return re::inicioSelectorCalibracion(_fecha, QDate::currentDate());
}

void FormularioEquipoPropio::elegirFechaCalibracion() {
    // The picker runs as a task started without waiting, tied to this form. Its await goes through
    // `yo`, the form's handle, before the form is touched again.
    lanzarSinEsperar(
        this,
        [](Dueno<FormularioEquipoPropio> yo) -> QCoro::Task<> {
            auto seleccion = elegirFecha(&yo.objeto(), yo->inicioSelector(), QDate(2000, 1, 1), QDate(2100, 1, 1),
                                         QStringLiteral("Fecha de calibración"));
            const std::optional<QDate> elegida = co_await yo(std::move(seleccion));
            // Only a picked day sets the date. A cancelled picker gives none and changes nothing.
            if (elegida) yo->establecerFecha(*elegida);
        },
        kEtiquetaFormularioEquipo);
}

bool FormularioEquipoPropio::pulsar(int indice) {
    // Only Guardar reads the form.
    if (indice != kGuardar) return false;
    // The rules give either the parsed quantity or an error text. On error the message is shown
    // and false is returned, so the form stays open with what was typed.
    const std::variant<std::int64_t, QString> cantidad = re::validarFormulario(
        texto(QStringLiteral("Código interno")), texto(QStringLiteral("Nombre")), texto(QStringLiteral("Cantidad")));
    if (const QString* error = std::get_if<QString>(&cantidad)) {
        avisar(*error);
        return false;
    }
    InventarioEquipoModel e = _base;
    e.codigoInterno = texto(QStringLiteral("Código interno")).trimmed();
    e.nombre = texto(QStringLiteral("Nombre")).trimmed();
    // A choice with no selection (index -1) leaves the stored category, state or responsible as it
    // was.
    if (_categoria->currentIndex() >= 0) e.categoria = _categoria->currentText();
    if (_estado->currentIndex() >= 0) e.estado = _estado->currentText();
    if (_responsable->currentIndex() >= 0) {
        const QString id = _responsable->currentData().toString();
        // An empty id, the one carried by "Sin asignar", becomes no responsible user.
        e.responsableUsuarioId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    }
    // No chosen date clears the calibration date on the record.
    e.fechaCalibracion = _fecha ? std::optional<FechaHora>(FechaHora::local(_fecha->year(), _fecha->month(), _fecha->day())) : std::nullopt;
    // After the error branch returned, the variant can only hold the quantity.
    e.cantidad = std::get<std::int64_t>(cantidad);
    e.rango = re::textoNulo(texto(QStringLiteral("Rango")));
    e.marca = re::textoNulo(texto(QStringLiteral("Marca")));
    e.referencia = re::textoNulo(texto(QStringLiteral("Referencia")));
    e.modelo = re::textoNulo(texto(QStringLiteral("Modelo")));
    e.serial = re::textoNulo(texto(QStringLiteral("Serial")));
    e.certificadoCalibracion = re::textoNulo(texto(QStringLiteral("Certificado de calibración")));
    e.observaciones = re::textoNulo(_observaciones->toPlainText());
    // The update time is stamped when Guardar is pressed.
    e.fechaActualizacion = FechaHora::ahora();
    // Without a save callback nothing is handed on, yet true is still returned.
    if (_alGuardar) _alGuardar(e);
    return true;
}

}  // namespace korvan
