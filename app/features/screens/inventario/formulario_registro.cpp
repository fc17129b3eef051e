/*
 * Provides a base for record forms. It adds labelled line fields, choice lists and a three-line
 * observations box to the dialog's column, and reads field texts back by label. It shows errors as
 * detached message tasks tagged with the label given at construction.
 */
#include "screens/inventario/formulario_registro.h"

#include "theme.h"
#include "utils/tareas.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace korvan {

FormularioRegistro::FormularioRegistro(QWidget* contexto, Propiedades propiedades, QString etiqueta)
    : DialogoFormulario(contexto, std::move(propiedades)), _etiqueta(std::move(etiqueta)) {}

// The label is also the lookup key for texto(); a repeated label replaces the earlier field in the
// hash.
void FormularioRegistro::agregarCampo(const QString& etiqueta, const QString& texto, bool numerico) {
    auto* campo = new CustomTextField({.label = etiqueta, .keyboardType = numerico ? TipoTeclado::numero : TipoTeclado::texto});
    campo->controller()->setText(texto);
    _campos.insert(etiqueta, campo->controller());
    columna()->addWidget(campo);
}

// An unknown label reads as an empty string.
QString FormularioRegistro::texto(const QString& etiqueta) const {
    const QLineEdit* c = _campos.value(etiqueta);
    return c ? c->text() : QString();
}

QComboBox* FormularioRegistro::agregarSeleccion(const QString& etiqueta) {
    auto* seleccion = new QComboBox;
    seleccion->setMinimumHeight(44);
    columna()->addWidget(conEtiqueta(etiqueta, seleccion));
    return seleccion;
}

// If `valor` is not in `elementos`, indexOf gives -1 and nothing is selected.
QComboBox* FormularioRegistro::agregarSeleccion(const QString& etiqueta, const QStringList& elementos, const QString& valor) {
    QComboBox* seleccion = agregarSeleccion(etiqueta);
    seleccion->addItems(elementos);
    seleccion->setCurrentIndex(static_cast<int>(elementos.indexOf(valor)));
    return seleccion;
}

// Three lines tall; Tab moves focus instead of typing a tab character.
QPlainTextEdit* FormularioRegistro::agregarObservaciones(const QString& texto) {
    auto* notas = new QPlainTextEdit(texto);
    notas->setTabChangesFocus(true);
    notas->setFont(fuente(16));
    const int alto = QFontMetrics(notas->font()).lineSpacing() * 3;
    notas->setFixedHeight(alto + 2 * static_cast<int>(notas->document()->documentMargin()) + 12);
    columna()->addWidget(conEtiqueta(QStringLiteral("Observaciones"), notas));
    return notas;
}

// Returns at once; the message shows later, over the form.
void FormularioRegistro::avisar(const QString& texto) {
    lanzarSinEsperar(
        this,
        [texto](Dueno<FormularioRegistro> yo) -> QCoro::Task<> {
            auto aviso = mostrarMensaje(&yo.objeto(), texto, {.error = true});
            co_await std::move(aviso);
        },
        _etiqueta);
}

}  // namespace korvan
