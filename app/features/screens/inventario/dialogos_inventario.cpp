/*
 * Builds the two entry forms for a stock part, "Editar repuesto" and "Nuevo repuesto", on a shared
 * base class. The base creates the "Cancelar" and "Guardar" buttons. It keeps each line field in a
 * hash keyed by its label, plus an optional notes box and an optional category choice, and sends
 * button presses to pulsar. Each subclass adds its fields in its constructor and implements leer,
 * which passes the typed texts to reglas_inventario and gets back either a part or a refusal text.
 * On "Guardar", a refusal appears in an error message over the form. A part goes to the save
 * callback set with establecerGuardado, after the form enters its busy state; pulsar itself
 * returns false on every path.
 */
#include "screens/inventario/dialogos_inventario.h"

#include "repositories/id_registro.h"
#include "screens/inventario/reglas_inventario.h"
#include "theme.h"
#include "utils/tareas.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

namespace ri = reglas_inventario;

namespace {

// Shared so that establecerGuardando restores exactly the label the constructor gave the button.
const QString kGuardarTexto = QStringLiteral("Guardar");

}  // namespace

// The button list puts "Cancelar" at index 0 and "Guardar" at index 1, which is the index kGuardar
// names; every press goes through the lambda into pulsar.
FormularioRepuesto::FormularioRepuesto(QWidget* contexto, const QString& titulo, int ancho)
    : DialogoFormulario(contexto, {.titulo = titulo,
                                   .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")},
                                               {kGuardarTexto, Rol::principal, QStringLiteral("botonGuardar")}},
                                   .ancho = ancho,
                                   .alPulsar = [this](int boton) { return pulsar(boton); }}) {
    boton(kGuardar)->setIcon(iconoTenido(icono(Icono::guardar), Qt::white));
}

// The label is also the key that texto() reads back, so labels must differ within one form:
// QHash::insert replaces the earlier entry for a repeated label. Fields appear in the column in
// call order.
void FormularioRepuesto::agregarCampo(const QString& etiqueta, const QString& texto, TipoTeclado teclado) {
    auto* campo = new CustomTextField({.label = etiqueta, .keyboardType = teclado});
    campo->controller()->setText(texto);
    _campos.insert(etiqueta, campo->controller());
    columna()->addWidget(campo);
}

// A form holds one notes box; a second call would replace the pointer. The height fits `lineas`
// text lines: with a line spacing of 20 and a document margin of 4, two lines give 40 + 8 + 12 =
// 60 pixels.
void FormularioRepuesto::agregarNotas(const QString& etiqueta, const QString& texto, int lineas) {
    _notas = new QPlainTextEdit(texto);
    // Tab moves on to the next control instead of typing a tab character into the notes.
    _notas->setTabChangesFocus(true);
    _notas->setFont(fuente(16));
    const int alto = QFontMetrics(_notas->font()).lineSpacing() * lineas;
    _notas->setFixedHeight(alto + 2 * static_cast<int>(_notas->document()->documentMargin()) + 12);
    columna()->addWidget(conEtiqueta(etiqueta, _notas));
}

// Filling an empty combo selects its first entry, so categoriaElegida returns that entry until the
// user picks another.
void FormularioRepuesto::agregarCategorias(const QString& etiqueta, const QStringList& entradas) {
    _categorias = new QComboBox;
    _categorias->setMinimumHeight(44);
    _categorias->addItems(entradas);
    columna()->addWidget(conEtiqueta(etiqueta, _categorias));
}

// An unknown label reads as an empty string, the same as an empty field.
QString FormularioRepuesto::texto(const QString& etiqueta) const {
    const QLineEdit* campo = _campos.value(etiqueta);
    return campo ? campo->text() : QString();
}

// Both readers return an empty string when the form never added that control; the new-part form
// has no category choice.
QString FormularioRepuesto::textoNotas() const { return _notas ? _notas->toPlainText() : QString(); }

QString FormularioRepuesto::categoriaElegida() const { return _categorias ? _categorias->currentText() : QString(); }

// Index 0 is "Cancelar"; both buttons stay off until the save callback turns the busy state off
// again.
void FormularioRepuesto::establecerGuardando(bool guardando) {
    _guardando = guardando;
    boton(0)->setEnabled(!guardando);
    boton(kGuardar)->setEnabled(!guardando);
    boton(kGuardar)->setText(guardando ? QStringLiteral("Guardando...") : kGuardarTexto);
}

// Presses of other buttons, presses while busy, and presses before a save callback is set do
// nothing here.
bool FormularioRepuesto::pulsar(int indice) {
    if (indice != kGuardar || _guardando || !_guardado) return false;
    // The subclass's leer decides between a part and a refusal text.
    std::variant<InventarioModel, QString> leido = leer();
    if (const QString* error = std::get_if<QString>(&leido)) {
        // The error message runs as a detached task that owns a handle to the form, tagged
        // "INVENTARIO: ".
        lanzarSinEsperar(
            this,
            [texto = *error](Dueno<FormularioRepuesto> yo) -> QCoro::Task<> {
                auto aviso = mostrarMensaje(&yo.objeto(), texto, {.error = true});
                co_await std::move(aviso);
            },
            QStringLiteral("INVENTARIO: "));
        // The form stays open with what was typed.
        return false;
    }
    // The busy state is set before the callback so that a second press during the save stops at
    // the _guardando check.
    establecerGuardando(true);
    // The QPointer becomes null if the dialog is destroyed before the save finishes, so the
    // callback can test it before ending the dialog or clearing the busy state.
    _guardado(QPointer<FormularioRepuesto>(this), std::get<InventarioModel>(std::move(leido)));
    // The save ends the dialog itself once the part is stored.
    return false;
}

// Optional fields of the part that are absent start empty; the category choice sits between
// "Marca" and "Unidad".
EditarRepuestoDialog::EditarRepuestoDialog(QWidget* contexto, InventarioModel parte, const QStringList& categorias)
    : FormularioRepuesto(contexto, QStringLiteral("Editar repuesto"), 520), _parte(std::move(parte)) {
    setObjectName(QStringLiteral("editarRepuestoDialog"));
    agregarCampo(QStringLiteral("Código"), _parte.codigo, TipoTeclado::texto);
    agregarCampo(QStringLiteral("Descripción"), _parte.nombre, TipoTeclado::texto);
    agregarCampo(QStringLiteral("Marca"), _parte.marca.value_or(QString()), TipoTeclado::texto);
    agregarCategorias(QStringLiteral("Categoría"), categorias);
    agregarCampo(QStringLiteral("Unidad"), _parte.unidad, TipoTeclado::texto);
    agregarCampo(QStringLiteral("Stock"), ri::numeroPlano(_parte.stock), TipoTeclado::numero);
    agregarCampo(QStringLiteral("Stock mínimo"), ri::numeroPlano(_parte.stockMinimo), TipoTeclado::numero);
    agregarCampo(QStringLiteral("Ubicación"), _parte.ubicacion.value_or(QString()), TipoTeclado::texto);
    agregarNotas(QStringLiteral("Observaciones"), _parte.observaciones.value_or(QString()), 2);
}

// Reads the fields back under the same labels the constructor used.
std::variant<InventarioModel, QString> EditarRepuestoDialog::leer() const {
    const std::optional<InventarioModel> editado =
        ri::editar(_parte, {.codigo = texto(QStringLiteral("Código")),
                            .nombre = texto(QStringLiteral("Descripción")),
                            .marca = texto(QStringLiteral("Marca")),
                            .categoria = categoriaElegida(),
                            .unidad = texto(QStringLiteral("Unidad")),
                            .stock = texto(QStringLiteral("Stock")),
                            .stockMinimo = texto(QStringLiteral("Stock mínimo")),
                            .ubicacion = texto(QStringLiteral("Ubicación")),
                            .observaciones = textoNotas()});
    // When ri::editar yields no part, the refusal is the single text ri::kErrorEdicion, whatever
    // field caused it.
    if (!editado) return ri::kErrorEdicion;
    return *editado;
}

// Unlike the edit form, the category here is a typed line field, and the notes box is three lines
// tall.
NuevoRepuestoInventarioDialog::NuevoRepuestoInventarioDialog(QWidget* contexto)
    : FormularioRepuesto(contexto, QStringLiteral("Nuevo repuesto"), 500) {
    setObjectName(QStringLiteral("nuevoRepuestoInventarioDialog"));
    agregarCampo(QStringLiteral("Código"), {}, TipoTeclado::texto);
    agregarCampo(QStringLiteral("Nombre"), {}, TipoTeclado::texto);
    agregarCampo(QStringLiteral("Marca"), {}, TipoTeclado::texto);
    agregarCampo(QStringLiteral("Categoría"), {}, TipoTeclado::texto);
    agregarCampo(QStringLiteral("Unidad"), QStringLiteral("Unidad"), TipoTeclado::texto);
    agregarCampo(QStringLiteral("Stock"), QStringLiteral("0"), TipoTeclado::numero);
    agregarCampo(QStringLiteral("Stock mínimo"), QStringLiteral("0"), TipoTeclado::numero);
    agregarCampo(QStringLiteral("Ubicación"), {}, TipoTeclado::texto);
    agregarNotas(QStringLiteral("Observaciones"), {}, 3);
}

// nuevoIdRegistro is called on every read, so each accepted "Guardar" asks for a fresh id. The
// field labelled "Nombre" fills .nombre, as "Descripción" does in the edit form.
std::variant<InventarioModel, QString> NuevoRepuestoInventarioDialog::leer() const {
    return ri::nuevoRepuesto(nuevoIdRegistro(), {.codigo = texto(QStringLiteral("Código")),
                                                 .nombre = texto(QStringLiteral("Nombre")),
                                                 .marca = texto(QStringLiteral("Marca")),
                                                 .categoria = texto(QStringLiteral("Categoría")),
                                                 .unidad = texto(QStringLiteral("Unidad")),
                                                 .stock = texto(QStringLiteral("Stock")),
                                                 .stockMinimo = texto(QStringLiteral("Stock mínimo")),
                                                 .ubicacion = texto(QStringLiteral("Ubicación")),
                                                 .observaciones = textoNotas()});
}

}  // namespace korvan
