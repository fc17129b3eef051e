/*
 * Builds the contact form either for one contact kind or for every location of a new client, and
 * reads it back as ContactoModel values. Each location's form is a Formulario with a requester
 * group and a receiver group, and each group holds four fields made by grupoDeCampos. A group that
 * was never built keeps null field pointers, and _leer returns a contact with only its kind set.
 * obtenerSolicitante and obtenerQuienRecibe read the first Formulario. obtenerTodosLosContactos
 * reads every Formulario by position.
 */
#include "screens/clientes/dialogos/steps/contacto_step.h"

#include "screens/clientes/dialogos/steps/campos.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/tarjeta.h"

#include <QVBoxLayout>

namespace korvan {

using namespace campos_cliente;

namespace {

// The labels and messages of one group of fields.
struct Textos {
    // Plain UTF-8 C strings so the tables can be constexpr; u8() turns them into QString when the
    // fields are built.
    const char* nombre;
    const char* telefono;
    const char* mensajeNombre;
    const char* mensajeTelefono;
    const char* mensajeCorreo;
};

constexpr Textos kSolicitanteSolo{"Nombre", "Celular", "Ingrese el nombre", "Ingrese el celular", "Ingrese el correo"};
constexpr Textos kRecibeSolo{"Nombre", "Teléfono", "Ingrese el nombre de quien recibe", "Ingrese el teléfono de quien recibe",
                             "Ingrese el correo de quien recibe"};
constexpr Textos kSolicitantePorUbicacion{"Nombre del solicitante", "Celular", "Ingrese el nombre del solicitante",
                                          "Ingrese el celular del solicitante", "Ingrese el correo del solicitante"};
constexpr Textos kRecibePorUbicacion{"Nombre de quien recibe", "Teléfono", "Ingrese el nombre de quien recibe",
                                     "Ingrese el teléfono de quien recibe", "Ingrese el correo de quien recibe"};

QString u8(const char* t) { return QString::fromUtf8(t); }

// Name, phone and e-mail get a requerido check with the table's messages; "Cargo" has no check and
// is read as optional.
template <class Grupo>
Grupo grupoDeCampos(QVBoxLayout* destino, const Textos& t) {
    Grupo g;
    g.nombre = campo(u8(t.nombre), requerido(u8(t.mensajeNombre)));
    g.cargo = campo(QStringLiteral("Cargo"));
    g.telefono = campo(u8(t.telefono), requerido(u8(t.mensajeTelefono)), TipoTeclado::telefono);
    g.correo = campo(QStringLiteral("Correo"), requerido(u8(t.mensajeCorreo)), TipoTeclado::correo);
    // Adding the fields in this order also sets the on-screen order: name, position, phone,
    // e-mail.
    for (QWidget* w : {g.nombre, g.cargo, g.telefono, g.correo}) destino->addWidget(w);
    return g;
}
}  // namespace

// With no kind, both groups are built under the "Quién solicita" title, and a separate "Quién
// recibe" label precedes the second group. With a kind, only that kind's group is built.
ContactoStep::ContactoStep(std::optional<QString> tipo, QWidget* padre) : QWidget(padre) {
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(14);
    // False when tipo is nullopt, so a form without a kind gets the requester title.
    const bool recibe = tipo == TipoContacto::quienRecibe;
    disposicion->addWidget(new TituloSeccion(recibe ? QStringLiteral("Quién recibe en el sitio") : QStringLiteral("Quién solicita")));
    Formulario f;
    if (!tipo || *tipo == TipoContacto::solicitante) f.solicitante = grupoDeCampos<Grupo>(disposicion, kSolicitanteSolo);
    if (!tipo || recibe) {
        disposicion->addWidget(etiquetaTexto(QStringLiteral("Quién recibe"), fuente(15, QFont::DemiBold), QColor(0x424242)));
        f.recibe = grupoDeCampos<Grupo>(disposicion, kRecibeSolo);
    }
    disposicion->addStretch(1);
    // Exactly one Formulario is pushed whatever the kind, so front() in the readers refers to this
    // one.
    _formularios.push_back(f);
}

ContactoStep::ContactoStep(std::vector<UbicacionModel> ubicaciones, QWidget* padre) : QWidget(padre) {
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(14);
    // One card per location, in input order; the index i becomes the key used by
    // obtenerTodosLosContactos.
    for (std::size_t i = 0; i < ubicaciones.size(); ++i) {
        const UbicacionModel& u = ubicaciones[i];
        auto* tarjeta = new Tarjeta;
        tarjeta->setObjectName(QStringLiteral("tarjetaContactosUbicacion"));
        auto* interior = static_cast<QVBoxLayout*>(tarjeta->layout());
        interior->setSpacing(12);
        const QString nombre = u.nombre.value_or(QString()).trimmed();
        // An unnamed or blank-named location falls back to a 1-based label, e.g. the third one
        // shows "Ubicación 3".
        interior->addWidget(etiquetaTexto(nombre.isEmpty() ? QStringLiteral("Ubicación %1").arg(i + 1) : nombre,
                                          fuente(17, QFont::Bold), QColor(colores::azulOscuro)));
        interior->addWidget(etiquetaTexto(u.direccion, fuente(13), QColor(colores::grisTexto)));
        Formulario f;
        interior->addWidget(new TituloSeccion(QStringLiteral("Quién solicita")));
        f.solicitante = grupoDeCampos<Grupo>(interior, kSolicitantePorUbicacion);
        interior->addWidget(new TituloSeccion(QStringLiteral("Quién recibe en el sitio")));
        f.recibe = grupoDeCampos<Grupo>(interior, kRecibePorUbicacion);
        disposicion->addWidget(tarjeta);
        _formularios.push_back(f);
    }
    disposicion->addStretch(1);
}

// The korvan:: qualifier calls the free function on this widget instead of this member, which
// would otherwise call itself.
bool ContactoStep::validarFormulario() { return korvan::validarFormulario(this); }

// A group whose name pointer is null was never built, so only the kind is returned and activo
// keeps its default.
ContactoModel ContactoStep::_leer(const Grupo& g, const QString& tipo) {
    ContactoModel c;
    c.tipo = tipo;
    if (!g.nombre) return c;
    c.nombre = texto(g.nombre);
    c.cargo = opcional(g.cargo);
    c.telefono = texto(g.telefono);
    c.correo = opcional(g.correo);
    c.activo = true;
    return c;
}

// Keys run 0..n-1 in location order, and each vector is always {requester, receiver}. With no
// locations the map is empty.
std::map<int, std::vector<ContactoModel>> ContactoStep::obtenerTodosLosContactos() const {
    std::map<int, std::vector<ContactoModel>> r;
    for (std::size_t i = 0; i < _formularios.size(); ++i) {
        r[static_cast<int>(i)] = {_leer(_formularios[i].solicitante, TipoContacto::solicitante),
                                  _leer(_formularios[i].recibe, TipoContacto::quienRecibe)};
    }
    return r;
}

}  // namespace korvan
