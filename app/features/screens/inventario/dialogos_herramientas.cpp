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
const QString kCampoCodigoHerramienta = QStringLiteral("Código interno *");
const QString kCampoNombreHerramienta = QStringLiteral("Nombre de la herramienta *");
const QString kCampoMarcaHerramienta = QStringLiteral("Marca");
const QString kCampoModeloHerramienta = QStringLiteral("Modelo");
const QString kCampoSerialHerramienta = QStringLiteral("Serial");
const QString kCampoCantidadHerramienta = QStringLiteral("Cantidad");

QComboBox* selectorFormularioHerramienta() {
    auto* c = new QComboBox;
    c->setMinimumHeight(44);
    return c;
}
}  // namespace

FormularioHerramienta::FormularioHerramienta(QWidget* contexto, std::optional<InventarioHerramientaModel> herramienta,
                                             const std::vector<UserModel>& candidatos)
    : DialogoFormulario(contexto, {.titulo = herramienta ? QStringLiteral("Editar herramienta") : QStringLiteral("Nueva herramienta"),
                                   .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")},
                                               {QStringLiteral("Guardar"), Rol::principal, QStringLiteral("botonGuardar")}},
                                   .ancho = 520,
                                   .alPulsar = [this](int boton) { return pulsar(boton); }}) {
    setObjectName(QStringLiteral("formularioHerramienta"));
    boton(kGuardar)->setIcon(iconoTenido(icono(Icono::guardar), Qt::white));
    if (herramienta) {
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
    _estado = selectorFormularioHerramienta();
    _estado->addItems(rh::estados());
    _estado->setCurrentIndex(static_cast<int>(rh::estados().indexOf(_base.estado)));
    columna()->addWidget(conEtiqueta(QStringLiteral("Estado"), _estado));

    agregarCampo(kCampoCantidadHerramienta, QString::number(_base.cantidad), true);
    _campos.value(kCampoCantidadHerramienta)->setPlaceholderText(QStringLiteral("Ingrese la cantidad"));

    _responsable = selectorFormularioHerramienta();
    _responsable->addItem(QStringLiteral("Sin asignar"), rh::kSinAsignar);
    for (const UserModel& u : candidatos) _responsable->addItem(u.nombre, u.id);
    _responsable->setCurrentIndex(_base.responsableUsuarioId ? _responsable->findData(*_base.responsableUsuarioId) : 0);
    columna()->addWidget(conEtiqueta(QStringLiteral("Responsable"), _responsable));

    _observaciones = new QPlainTextEdit(_base.observaciones.value_or(QString()));
    _observaciones->setTabChangesFocus(true);
    _observaciones->setFont(fuente(16));
    const int alto = QFontMetrics(_observaciones->font()).lineSpacing() * 3;
    _observaciones->setFixedHeight(alto + 2 * static_cast<int>(_observaciones->document()->documentMargin()) + 12);
    columna()->addWidget(conEtiqueta(QStringLiteral("Observaciones"), _observaciones));
}

void FormularioHerramienta::agregarCampo(const QString& etiqueta, const QString& texto, bool numerico) {
    auto* campo = new CustomTextField({.label = etiqueta, .keyboardType = numerico ? TipoTeclado::numero : TipoTeclado::texto});
    campo->controller()->setText(texto);
    _campos.insert(etiqueta, campo->controller());
    columna()->addWidget(campo);
}

void FormularioHerramienta::avisar(const QString& texto) {
    lanzarSinEsperar(
        this,
        [texto](Dueno<FormularioHerramienta> yo) -> QCoro::Task<> {
            auto aviso = mostrarMensaje(&yo.objeto(), texto, {.error = true});
            co_await std::move(aviso);
        },
        QStringLiteral("INVENTARIO HERRAMIENTAS: "));
}

bool FormularioHerramienta::pulsar(int indice) {
    if (indice != kGuardar) return false;
    const auto texto = [this](const QString& etiqueta) { return _campos.value(etiqueta)->text(); };
    rh::DatosFormulario datos{.codigo = texto(kCampoCodigoHerramienta),
                              .nombre = texto(kCampoNombreHerramienta),
                              .marca = texto(kCampoMarcaHerramienta),
                              .modelo = texto(kCampoModeloHerramienta),
                              .serial = texto(kCampoSerialHerramienta),
                              .cantidad = texto(kCampoCantidadHerramienta),
                              .observaciones = _observaciones->toPlainText()};
    if (_estado->currentIndex() >= 0) datos.estado = _estado->currentText();
    if (_responsable->currentIndex() >= 0) datos.responsable = _responsable->currentData().toString();
    const std::variant<InventarioHerramientaModel, QString> leido = rh::leerFormulario(_base, datos, FechaHora::ahora());
    if (const QString* error = std::get_if<QString>(&leido)) {
        avisar(*error);
        return false;
    }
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
    return true;
}

}  // namespace korvan
