/*
 * Builds the tool form on the shared record form. It is filled from the edited tool, or from a new
 * one in state Disponible, and Guardar gets a white icon. Pressing Guardar gathers the raw field
 * texts and choices into the tools rules' form data, lets `rh::leerFormulario` check them and
 * build the tool, and passes the tool to the save callback. A refused read or a thrown save shows
 * its message over the form and returns false. Only a save that returns normally gives true.
 */
#include "screens/inventario/dialogos_herramientas.h"

#include "screens/inventario/reglas_herramientas.h"
#include "theme.h"
#include "utils/tareas.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

namespace rh = reglas_herramientas;

namespace {
// These labels are also the lookup keys: `texto` and `campo` find fields by the same strings given
// to agregarCampo, so each label must change only here.
const QString kCampoCodigoHerramienta = QStringLiteral("Código interno *");
const QString kCampoNombreHerramienta = QStringLiteral("Nombre de la herramienta *");
const QString kCampoMarcaHerramienta = QStringLiteral("Marca");
const QString kCampoModeloHerramienta = QStringLiteral("Modelo");
const QString kCampoSerialHerramienta = QStringLiteral("Serial");
const QString kCampoCantidadHerramienta = QStringLiteral("Cantidad");
}  // namespace

FormularioHerramienta::FormularioHerramienta(QWidget* contexto, std::optional<InventarioHerramientaModel> herramienta,
                                             const std::vector<UserModel>& candidatos)
    : FormularioRegistro(contexto, {.titulo = herramienta ? QStringLiteral("Editar herramienta") : QStringLiteral("Nueva herramienta"),
                                   .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")},
                                               {QStringLiteral("Guardar"), Rol::principal, QStringLiteral("botonGuardar")}},
                                   .ancho = 520,
                                   .alPulsar = [this](int boton) { return pulsar(boton); }},
                         QStringLiteral("INVENTARIO HERRAMIENTAS: ")) {
    setObjectName(QStringLiteral("formularioHerramienta"));
    boton(kGuardar)->setIcon(iconoTenido(icono(Icono::guardar), Qt::white));
    if (herramienta) {
        // Editing copies the whole tool, and it goes to the rules as the base for the result.
        _base = *herramienta;
    } else {
        _base.estado = QStringLiteral("Disponible");
    }
    agregarCampo(kCampoCodigoHerramienta, _base.codigoInterno);
    agregarCampo(kCampoNombreHerramienta, _base.nombre);
    agregarCampo(kCampoMarcaHerramienta, _base.marca.value_or(QString()));
    agregarCampo(kCampoModeloHerramienta, _base.modelo.value_or(QString()));
    agregarCampo(kCampoSerialHerramienta, _base.serial.value_or(QString()));

    // A state or a responsible user outside the entries shows no choice and stays as it is
    // unless another entry is picked.
    _estado = agregarSeleccion(QStringLiteral("Estado"), rh::estados(), _base.estado);

    agregarCampo(kCampoCantidadHerramienta, QString::number(_base.cantidad), true);
    // The placeholder shows only while the quantity field is empty.
    campo(kCampoCantidadHerramienta)->setPlaceholderText(QStringLiteral("Ingrese la cantidad"));

    _responsable = agregarSeleccion(QStringLiteral("Responsable"));
    // "Sin asignar" carries `rh::kSinAsignar` as its data. A stored id missing from the candidates
    // makes findData give -1, so no entry is selected.
    _responsable->addItem(QStringLiteral("Sin asignar"), rh::kSinAsignar);
    for (const UserModel& u : candidatos) _responsable->addItem(u.nombre, u.id);
    _responsable->setCurrentIndex(_base.responsableUsuarioId ? _responsable->findData(*_base.responsableUsuarioId) : 0);

    _observaciones = agregarObservaciones(_base.observaciones.value_or(QString()));
}

bool FormularioHerramienta::pulsar(int indice) {
    if (indice != kGuardar) return false;
    rh::DatosFormulario datos{.codigo = texto(kCampoCodigoHerramienta),
                              .nombre = texto(kCampoNombreHerramienta),
                              .marca = texto(kCampoMarcaHerramienta),
                              .modelo = texto(kCampoModeloHerramienta),
                              .serial = texto(kCampoSerialHerramienta),
                              .cantidad = texto(kCampoCantidadHerramienta),
                              .observaciones = _observaciones->toPlainText()};
    // With no selection (index -1), the state or the responsible is not written into `datos` and
    // keeps the value `datos` was built with.
    if (_estado->currentIndex() >= 0) datos.estado = _estado->currentText();
    if (_responsable->currentIndex() >= 0) datos.responsable = _responsable->currentData().toString();
    // The rules get the base tool, the typed data and the current time, and give either the built
    // tool or an error text.
    const std::variant<InventarioHerramientaModel, QString> leido = rh::leerFormulario(_base, datos, FechaHora::ahora());
    if (const QString* error = std::get_if<QString>(&leido)) {
        avisar(*error);
        return false;
    }
    // With no save set, Guardar returns false and nothing is stored.
    if (!_guardado) return false;
    try {
        _guardado(std::get<InventarioHerramientaModel>(leido));
    } catch (const TareaAbandonada&) {
        // The screen is gone: nothing is saved and the form closes.
        terminar();
        return false;
    } catch (...) {
        // The form keeps what was typed; the failure is shown over it.
        avisar(textoParaUsuario(std::current_exception()));
        return false;
    }
    // Reached only when the save returned without throwing.
    return true;
}

}  // namespace korvan
