/*
 * Provides the dialogs used when a service changes state: a free-text reason dialog, a
 * multi-choice rescheduling-reasons dialog, and DialogosReales, which forwards each
 * DialogosEstadoServicio call to the matching app-wide dialog function. dialogosEstadoReales hands
 * out that forwarder behind the interface. Both dialog classes run through ejecutar with a
 * callback that turns the pressed button into a result: button 1, the confirm button from
 * cancelarY, yields the reason, and any other button yields nullopt. Their alPulsar checks return
 * false while there is nothing valid to give back.
 */
#include "screens/servicios/dialogos_estado_servicio.h"

#include "screens/servicios/reglas_detalle_servicio.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/selector_fecha.h"
#include "widgets/selector_hora.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace korvan {

namespace {

// A text field of `lineas` lines at most in height, with its hint.
QPlainTextEdit* campoDeLineas(const QString& pista, int lineas, const QString& nombre) {
    auto* campo = new QPlainTextEdit;
    campo->setObjectName(nombre);
    campo->setPlaceholderText(pista);
    // Tab moves focus to the next control instead of inserting a tab character.
    campo->setTabChangesFocus(true);
    campo->setFont(fuente(14));
    const int linea = QFontMetrics(campo->font()).lineSpacing();
    // The height follows the font. With a line spacing of 20 px and a document margin of 4, four
    // lines give 4*20 + 2*4 + 8 = 96 px.
    campo->setFixedHeight(lineas * linea + 2 * static_cast<int>(campo->document()->documentMargin()) + 8);
    return campo;
}

// Cancel comes first and confirm second, so button index 1 is the confirm button that pedir and
// elegir check for.
QList<CapaModal::Boton> cancelarY(const QString& confirmar) {
    return {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar, QStringLiteral("botonCancelar")},
            {confirmar, CapaModal::Rol::principal, QStringLiteral("botonConfirmar")}};
}

class DialogosReales final : public DialogosEstadoServicio {
public:
    QCoro::Task<std::optional<QString>> pedirMotivo(QWidget* contexto, PeticionMotivo peticion) override {
        return DialogoMotivo::pedir(contexto, std::move(peticion));
    }
    QCoro::Task<std::optional<QString>> elegirMotivosReprogramacion(QWidget* contexto) override {
        return DialogoMotivosReprogramacion::elegir(contexto);
    }
    QCoro::Task<bool> confirmar(QWidget* contexto, QString titulo, QString texto, QString textoConfirmar) override {
        return korvan::confirmar(contexto, std::move(titulo), std::move(texto), std::move(textoConfirmar), false);
    }
    QCoro::Task<std::optional<QDate>> elegirFecha(QWidget* contexto, QDate inicial, QDate primero, QDate ultimo) override {
        return korvan::elegirFecha(contexto, inicial, primero, ultimo, QStringLiteral("Nueva fecha"));
    }
    QCoro::Task<std::optional<QTime>> elegirHora(QWidget* contexto, QTime inicial) override {
        return korvan::elegirHora(contexto, inicial, QStringLiteral("Nueva hora"));
    }
    QCoro::Task<> mostrarMensaje(QWidget* contexto, QString texto, OpcionesMensaje opciones) override {
        return korvan::mostrarMensaje(contexto, std::move(texto), opciones);
    }
};

}  // namespace

// Each call makes a new forwarder; the forwarder keeps no state of its own.
std::shared_ptr<DialogosEstadoServicio> dialogosEstadoReales() { return std::make_shared<DialogosReales>(); }

// --- DialogoMotivo ---

DialogoMotivo::DialogoMotivo(QWidget* contexto, const PeticionMotivo& peticion)
    : DialogoFormulario(contexto, {.titulo = peticion.titulo, .botones = cancelarY(peticion.textoBoton), .ancho = 460,
                                   .escapeCancela = true,
                                   .alPulsar = [this](int) { return !_campo->toPlainText().trimmed().isEmpty(); }}),
      _campo(campoDeLineas(peticion.pista, 4, QStringLiteral("campoMotivo"))) {
    setObjectName(QStringLiteral("dialogoMotivo"));
    columna()->addWidget(conEtiqueta(QStringLiteral("Motivo"), _campo));
    establecerFoco(_campo);
}

QCoro::Task<std::optional<QString>> DialogoMotivo::pedir(QWidget* contexto, PeticionMotivo peticion) {
    // The text is trimmed again, so no leading or trailing blanks reach the caller; alPulsar has
    // already returned false for a blank-only text.
    return ejecutar(new DialogoMotivo(contexto, peticion), [](DialogoMotivo& d, int boton) -> std::optional<QString> {
        if (boton != 1) return std::nullopt;
        return d.campo()->toPlainText().trimmed();
    });
}

// --- DialogoMotivosReprogramacion ---

DialogoMotivosReprogramacion::DialogoMotivosReprogramacion(QWidget* contexto)
    : DialogoFormulario(contexto, {.titulo = QStringLiteral("Motivo de la reprogramación"),
                                   .botones = cancelarY(QStringLiteral("Continuar")),
                                   .ancho = 560,
                                   .escapeCancela = true,
                                   .alPulsar = [this](int) { return motivo().has_value(); }}) {
    setObjectName(QStringLiteral("dialogoMotivosReprogramacion"));
    columna()->addWidget(etiquetaTexto(QStringLiteral("Seleccione uno o varios motivos:"), fuente(14, QFont::DemiBold),
                                       QColor(colores::grisTextoOscuro)));
    // The last reason is the "other" option: checking it shows the free-text field, and unchecking
    // it hides and clears that field.
    const QString otro = motivosReprogramacion().last();
    for (const QString& m : motivosReprogramacion()) {
        auto* casilla = new QCheckBox(m);
        casilla->setFont(fuente(14));
        // _marcados keeps the order in which boxes were checked, and removing before appending
        // prevents duplicates. Checking A, then B, then unchecking and rechecking A gives [B, A].
        connect(casilla, &QCheckBox::toggled, this, [this, m, otro](bool marcada) {
            _marcados.removeAll(m);
            if (marcada) _marcados << m;
            if (m == otro) {
                _bloqueOtro->setVisible(marcada);
                if (!marcada) _otro->clear();
            }
        });
        _casillas << casilla;
        columna()->addWidget(casilla);
    }
    // These are created after the handlers are connected; the handlers use them, but no box can be
    // toggled before the constructor ends.
    _otro = campoDeLineas(QStringLiteral("Escriba el motivo de la reprogramación"), 3, QStringLiteral("campoOtroMotivo"));
    _bloqueOtro = conEtiqueta(QStringLiteral("Especifique el motivo"), _otro);
    _bloqueOtro->setVisible(false);
    columna()->addWidget(_bloqueOtro);
}

// Finds a box by its exact label text; gives nullptr when no box has that label.
QCheckBox* DialogoMotivosReprogramacion::casilla(const QString& motivo) const {
    for (QCheckBox* c : _casillas) {
        if (c->text() == motivo) return c;
    }
    return nullptr;
}

// componerMotivo turns the checked reasons and the free text into the result; when it gives
// nullopt, alPulsar returns false and elegir would return nothing.
std::optional<QString> DialogoMotivosReprogramacion::motivo() const { return componerMotivo(_marcados, _otro->toPlainText()); }

QCoro::Task<std::optional<QString>> DialogoMotivosReprogramacion::elegir(QWidget* contexto) {
    return ejecutar(new DialogoMotivosReprogramacion(contexto),
                    [](DialogoMotivosReprogramacion& d, int boton) -> std::optional<QString> {
                        if (boton != 1) return std::nullopt;
                        return d.motivo();
                    });
}

}  // namespace korvan
