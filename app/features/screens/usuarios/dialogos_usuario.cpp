/*
 * Builds the two modal forms of user management and awaits each one as a coroutine. Each function
 * lays out CustomTextField fields on a form widget and hands it to a CapaModal. The modal's
 * alPulsar callback validates the form and, on acceptance, fills an optional held through a
 * shared_ptr. After awaiting ejecutar, the function returns a copy of that optional. It stays
 * empty unless the accept button closed the dialog with a valid form.
 */
#include "screens/usuarios/dialogos_usuario.h"

#include "screens/usuarios/reglas_usuarios.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/capa_modal.h"
#include "widgets/iconos.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace korvan {

namespace {

// A field built without a validator is optional. secreto is passed as isPassword for the password
// fields.
CustomTextField* campoUsuario(const QString& etiqueta, Icono icon, Validador validador = {},
                       TipoTeclado teclado = TipoTeclado::texto, bool secreto = false) {
    return new CustomTextField({.label = etiqueta, .icon = icono(icon), .isPassword = secreto, .keyboardType = teclado,
                                .validator = std::move(validador)});
}

// Wraps the shared required-field rule in the Validador shape the fields take.
Validador validadorObligatorio() { return [](const QString& t) { return reglas_usuarios::validarObligatorio(t); }; }

// Items show the role's label and carry nombreRol as data, which findData and currentData match
// later. The cast relies on conEtiqueta giving the box a QVBoxLayout. The stretch keeps the combo
// at the top of its grid cell, level with the text fields beside it.
QWidget* selectorRolUsuario(QComboBox* combo) {
    combo->setObjectName(QStringLiteral("selectorRolUsuario"));
    combo->setMinimumHeight(54);
    for (UserRole rol : todosLosRoles()) combo->addItem(etiquetaRol(rol), nombreRol(rol));
    QWidget* caja = conEtiqueta(QStringLiteral("Rol"), combo);
    static_cast<QVBoxLayout*>(caja->layout())->addStretch(1);
    return caja;
}

}  // namespace

QCoro::Task<std::optional<DatosUsuario>> pedirDatosUsuario(QWidget* contexto, std::optional<UserModel> actual) {
    const bool crear = !actual.has_value();
    auto* formulario = new QWidget;
    auto* rejilla = new QGridLayout(formulario);
    rejilla->setContentsMargins(0, 0, 0, 0);
    rejilla->setHorizontalSpacing(16);
    rejilla->setVerticalSpacing(12);

    // The id field exists only when creating. In edit mode it is null, so it is left out of the
    // grid and the result's id is empty.
    CustomTextField* id = crear ? campoUsuario(QStringLiteral("ID del usuario"), Icono::informacion, validadorObligatorio()) : nullptr;
    auto* nombre = campoUsuario(QStringLiteral("Nombre completo"), Icono::persona, validadorObligatorio());
    auto* usuario = campoUsuario(QStringLiteral("Nombre de usuario"), Icono::persona, validadorObligatorio());
    auto* correo = campoUsuario(QStringLiteral("Correo electrónico"), Icono::informacion, {}, TipoTeclado::correo);
    auto* telefono = campoUsuario(QStringLiteral("Teléfono"), Icono::celular, {}, TipoTeclado::telefono);
    auto* empresa = campoUsuario(QStringLiteral("Empresa"), Icono::informacion, validadorObligatorio());
    auto* cargo = campoUsuario(QStringLiteral("Cargo"), Icono::informacion, validadorObligatorio());
    auto* rol = new QComboBox;

    QList<QWidget*> piezas;
    if (id) piezas << id;
    piezas << nombre << usuario << correo << telefono << empresa << cargo << selectorRolUsuario(rol);
    // Two columns: row i / 2, column i % 2. When creating there are 8 pieces and the role lands at
    // index 7, row 3 column 1. When editing there are 7 pieces and it lands at index 6, row 3
    // column 0.
    for (int i = 0; i < piezas.size(); ++i) rejilla->addWidget(piezas[i], i / 2, i % 2, Qt::AlignTop);

    if (actual) {
        nombre->controller()->setText(actual->nombre);
        usuario->controller()->setText(actual->usuario);
        // Absent optional contact data shows as an empty field.
        correo->controller()->setText(actual->correo.value_or(QString()));
        telefono->controller()->setText(actual->telefono.value_or(QString()));
        empresa->controller()->setText(actual->empresa);
        cargo->controller()->setText(actual->cargo);
        // If the role's name is not among the items, findData gives -1 and no role is selected. At
        // acceptance the value_or fallback to tecnico covers any name rolDesdeNombre does not
        // recognise.
        rol->setCurrentIndex(rol->findData(nombreRol(actual->rol)));
    } else {
        rol->setCurrentIndex(rol->findData(nombreRol(UserRole::tecnico)));
    }

    // The modal's callback holds its own copy of the pointer, so the optional outlives the
    // callback and is read after the await.
    auto datos = std::make_shared<std::optional<DatosUsuario>>();
    const QString titulo = crear ? QStringLiteral("Crear usuario") : QStringLiteral("Editar usuario");
    const QString aceptar = crear ? QStringLiteral("Crear usuario") : QStringLiteral("Guardar cambios");
    auto* dialogo = new CapaModal(
        contexto, {.titulo = titulo,
                   .cuerpo = formulario,
                   .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar}, {aceptar, CapaModal::Rol::principal}},
                   .ancho = CapaModal::anchoParaCuerpo(640),
                   .alPulsar = [=](int boton) {
                       // Index 1 is the second button, the accept one. Any other index closes the
                       // dialog and leaves datos empty. Returning false keeps the dialog open.
                       if (boton != 1) return true;
                       if (!validarFormulario(formulario)) return false;
                       // Every text is trimmed, and the optional correo and telefono may come out
                       // empty.
                       const auto texto = [](CustomTextField* c) { return c->controller()->text().trimmed(); };
                       *datos = DatosUsuario{.id = id ? texto(id) : QString(),
                                             .nombre = texto(nombre),
                                             .usuario = texto(usuario),
                                             .correo = texto(correo),
                                             .telefono = texto(telefono),
                                             .empresa = texto(empresa),
                                             .cargo = texto(cargo),
                                             .rol = rolDesdeNombre(rol->currentData().toString()).value_or(UserRole::tecnico)};
                       return true;
                   }});
    // What ejecutar returns is not used; the outcome is read from datos alone.
    auto espera = ejecutar(dialogo);
    co_await std::move(espera);
    co_return std::optional<DatosUsuario>(*datos);
}

QCoro::Task<std::optional<DatosPassword>> pedirPassword(QWidget* contexto) {
    auto* formulario = new QWidget;
    auto* disposicion = new QVBoxLayout(formulario);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(12);
    disposicion->addWidget(new TextoAjustado(
        QStringLiteral("Ingresa tu contraseña actual de administrador y define la nueva contraseña del usuario"), fuente(14),
        QColor(colores::grisTextoOscuro)));
    auto* actual = campoUsuario(QStringLiteral("Tu contraseña actual"), Icono::candado,
                         [](const QString& t) { return reglas_usuarios::validarPasswordActual(t); }, TipoTeclado::texto, true);
    auto* nueva = campoUsuario(QStringLiteral("Nueva contraseña"), Icono::candado,
                        [](const QString& t) { return reglas_usuarios::validarPasswordNueva(t); }, TipoTeclado::texto, true);
    // The confirmation's validator captures this QLineEdit and reads it each time it validates. It
    // therefore compares against the new password as it is typed at that moment.
    QLineEdit* textoNueva = nueva->controller();
    auto* confirmacion = campoUsuario(
        QStringLiteral("Confirmar contraseña"), Icono::candado,
        [textoNueva](const QString& t) { return reglas_usuarios::validarConfirmacion(textoNueva->text(), t); },
        TipoTeclado::texto, true);
    // Casting to QWidget* gives the initializer list one element type.
    for (QWidget* w : {static_cast<QWidget*>(actual), static_cast<QWidget*>(nueva), static_cast<QWidget*>(confirmacion)}) {
        disposicion->addWidget(w);
    }

    auto datos = std::make_shared<std::optional<DatosPassword>>();
    auto* dialogo = new CapaModal(
        contexto, {.titulo = QStringLiteral("Gestionar contraseña"),
                   .cuerpo = formulario,
                   .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar},
                               {QStringLiteral("Guardar contraseña"), CapaModal::Rol::principal}},
                   .alPulsar = [=](int boton) {
                       if (boton != 1) return true;
                       if (!validarFormulario(formulario)) return false;
                       *datos = DatosPassword{actual->controller()->text(), nueva->controller()->text()};
                       return true;
                   }});
    auto espera = ejecutar(dialogo);
    co_await std::move(espera);
    co_return std::optional<DatosPassword>(*datos);
}

}  // namespace korvan
