// The client screens for korvan_vista_previa: the company list (table and cards), the company
// detail (with and without a main location), each step of the new-client wizard, the location
// and contact dialogs and the deletion's confirmation, over a small database of sample clients.

#include "entorno_api.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "screens/clientes/dialogos/nueva_ubicacion_dialog.h"
#include "screens/clientes/dialogos/nuevo_cliente_dialog.h"
#include "screens/clientes/dialogos/nuevo_contacto_dialog.h"
#include "screens/clientes/dialogos/steps/horario_step.h"
#include "navegador.h"
#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/horario_empresa_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/ubicacion_repository.h"
#include "screens/clientes/clientes_screen.h"
#include "screens/clientes/empresa_detalle_screen.h"
#include "utils/diagnostico.h"
#include "widgets/controles.h"
#include "widgets/dialogo_formulario.h"

#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

using namespace korvan;

namespace {

// Sample clients in a database of their own, with a signed-in director (who may delete).
struct Clientes {
    // Members are initialised in declaration order. `carpeta` comes first, so the database opens
    // in its temporary folder, and the providers get `db` and `usuarios` already built.
    Clientes() : db(carpeta.path()), usuarios(db, {}), empresas(db, usuarios, false), ubicaciones(db), contactos(db), horarios(db) {
        diagnostico::establecerSalida([](const QString&) {});
        UserModel director;
        director.id = QStringLiteral("director-001");
        director.nombre = QStringLiteral("Director");
        director.usuario = QStringLiteral("director");
        director.rol = UserRole::directorServicios;
        // The director is signed in through the provider, and the call is awaited before any data
        // is written.
        pruebas::runSync(usuarios.iniciarSesion(director, {}));

        struct E {
            const char *id, *nombre, *nit, *comercial;
        };
        // There are six companies. A null `comercial` leaves nombreComercial unset, so three
        // companies have a trade name and three do not.
        const E muestras[] = {
            {"e1", "Básculas Ñandú S.A.S.", "900123456-7", "Ñandú"},
            {"e2", "Frigoríficos La Unión Ltda.", "800987654-1", nullptr},
            {"e3", "Clínica San Rafael", "890456123-3", "San Rafael"},
            {"e4", "Laboratorios Bioquímicos del Pacífico S.A.", "901234567-8", nullptr},
            {"e5", "Panadería El Trigal", "79123456", nullptr},
            {"e6", "Supermercados La Economía", "860001122-5", "La Economía"},
        };
        EmpresaRepository repositorio(db);
        for (const E& e : muestras) {
            EmpresaModel m{.id = QString::fromUtf8(e.id), .nombre = QString::fromUtf8(e.nombre), .nit = QString::fromUtf8(e.nit),
                           .fechaCreacion = FechaHora::ahora()};
            if (e.comercial) m.nombreComercial = QString::fromUtf8(e.comercial);
            repositorio.guardarOActualizarDesdeApi(m);
        }
        // e1 gets a main location and two branches. e2 gets an inactive main location and one
        // branch. e3 to e6 get none.
        ubicacion("u1", "e1", TipoUbicacion::empresa, {}, "Cra 15 # 93-47", "Bogotá", "Cundinamarca");
        ubicacion("u2", "e1", TipoUbicacion::sede, "Planta Funza", "Km 2 vía Funza - Siberia", "Funza", "Cundinamarca");
        ubicacion("u3", "e1", TipoUbicacion::sede, "Bodega Zona Franca", "Cl 13 # 112-30 Bodega 4", "Bogotá", "Cundinamarca");
        ubicacion("u4", "e2", TipoUbicacion::empresa, {}, "Av. Pedro de Heredia # 31-50", "Cartagena", "Bolívar", false);
        ubicacion("u5", "e2", TipoUbicacion::sede, "Planta Mamonal", "Zona Industrial Mamonal Km 5", "Cartagena", "Bolívar");
        // Companies are loaded only after the sample rows exist.
        empresas.cargarEmpresas();
    }

    void ubicacion(const char* id, const char* empresa, const QString& tipo, const QString& nombre, const QString& direccion,
                   const QString& ciudad, const QString& departamento, bool activa = true) {
        UbicacionModel u{.id = QString::fromUtf8(id), .tipo = tipo, .empresaId = QString::fromUtf8(empresa),
                         .direccion = direccion, .ciudad = ciudad, .departamento = departamento, .activa = activa};
        // The name is set only when one is given, so main locations, passed as {}, keep no name.
        if (!nombre.isEmpty()) u.nombre = nombre;
        UbicacionRepository(db).guardarOActualizarDesdeApi(u);
    }

    // Every screen and dialog shares these same providers and database.
    ContextoClientes contexto() { return {db, usuarios, empresas, ubicaciones, contactos, horarios}; }

    QTemporaryDir carpeta;
    AppDatabase db;
    UserProvider usuarios;
    EmpresaProvider empresas;
    UbicacionProvider ubicaciones;
    ContactoProvider contactos;
    HorarioEmpresaProvider horarios;
};

// Built once on first call and reused by every piece afterwards. What one piece changes in it
// stays for the next.
Clientes& clientes() {
    static auto datos = std::make_unique<Clientes>();
    return *datos;
}

// A window whose page stack holds a page and then `pagina`, drawn at the given size.
struct Ventana {
    // A blank page is stacked under `pagina`, so `pagina` is not the stack's first page. The
    // window is shown and events are processed before any grab.
    Ventana(QWidget* pagina, QSize tamano) {
        ventana.setCentralWidget(navegador);
        navegador->apilar(new QWidget);
        navegador->apilar(pagina);
        ventana.resize(tamano);
        ventana.show();
        pruebas::procesarEventos(6);
    }
    QImage imagen() {
        pruebas::procesarEventos(6);
        return ventana.grab().toImage();
    }
    QMainWindow ventana;
    // Created bare; setCentralWidget in the constructor hands it to the window.
    Navegador* navegador = new Navegador;
};

// The window is temporary: it is grabbed and then destroyed together with `pagina`.
QImage pantalla(QWidget* pagina, QSize tamano) { return Ventana(pagina, tamano).imagen(); }

// Two images one under the other.
QImage juntar(const QImage& arriba, const QImage& abajo) {
    // The width is that of the wider image and the height is the sum of both. For example,
    // 1000×460 over 620×560 gives 1000×1020, with white to the right of the narrower one.
    QImage r(qMax(arriba.width(), abajo.width()), arriba.height() + abajo.height(), QImage::Format_ARGB32);
    r.fill(Qt::white);
    QPainter p(&r);
    p.drawImage(0, 0, arriba);
    p.drawImage(0, arriba.height(), abajo);
    return r;
}

// A dialog opened over a window: `abrir` starts it, `preparar` fills it in, the window is drawn,
// then the dialog is closed.
template <class Dialogo, class Tarea>
QImage conDialogo(QSize tamano, std::function<Tarea(QWidget*)> abrir, std::function<void(Dialogo*)> preparar = {}) {
    // The background is always e1's detail screen. `abrir` receives that page as the dialog's
    // parent.
    Ventana v(new EmpresaDetalleScreen(clientes().contexto(), *clientes().empresas.buscarPorId(QStringLiteral("e1"))), tamano);
    auto tarea = abrir(v.navegador->currentWidget());
    pruebas::procesarEventos(6);
    auto* dialogo = qobject_cast<Dialogo*>(CapaModal::superior(&v.ventana));
    // If the topmost modal is not of type `Dialogo`, a null image is returned.
    if (!dialogo) return {};
    if (preparar) preparar(dialogo);
    QImage imagen = v.imagen();
    // The dialog is closed and its task awaited, so the coroutine ends before the window is
    // destroyed.
    dialogo->terminar();
    pruebas::runSync(std::move(tarea));
    return imagen;
}

// Writes into the n-th visible CustomTextField whose accessible name equals `etiqueta`, counting
// from 0. If none matches, nothing is written.
void escribir(QWidget* dentro, const QString& etiqueta, const QString& texto, int n = 0) {
    for (CustomTextField* c : dentro->findChildren<CustomTextField*>()) {
        // Because of short-circuiting, `n` is decremented only for visible fields with the right
        // name. With n = 1 the first such field is skipped and the second one is written.
        if (c->controller()->accessibleName() != etiqueta || !c->isVisibleTo(dentro) || n-- > 0) continue;
        c->controller()->setText(texto);
        return;
    }
}

// The wizard moved on to `paso` with sample entries; `ultimo` fills the step shown.
QImage asistente(int paso, std::function<void(NuevoClienteDialog*)> ultimo = {}) {
    // `paso` 0 stays on the first step. Step 1 fills the company and advances. Step 2 also fills
    // the address and one branch. Step 3 advances once more. `ultimo` then acts on the step shown.
    return conDialogo<NuevoClienteDialog, QCoro::Task<bool>>(
        QSize(1000, 720), [](QWidget* w) { return NuevoClienteDialog::ejecutar(w, clientes().contexto()); },
        [paso, ultimo](NuevoClienteDialog* d) {
            const auto siguiente = [d] { pruebas::runSync(d->siguientePaso()); };
            if (paso > 0) {
                escribir(d, QStringLiteral("Nombre de la empresa"), QStringLiteral("Balanzas del Caribe S.A.S."));
                escribir(d, QStringLiteral("NIT"), QStringLiteral("901555777-2"));
                siguiente();
            }
            if (paso > 1) {
                escribir(d, QStringLiteral("Dirección"), QStringLiteral("Cl 72 # 54-35"));
                escribir(d, QStringLiteral("Ciudad"), QStringLiteral("Barranquilla"));
                escribir(d, QStringLiteral("Departamento"), QStringLiteral("Atlántico"));
                pruebas::procesarEventos();
                // Adds a branch block, whose fields repeat the labels of the main address.
                d->formularioActual()->findChild<QPushButton*>(QStringLiteral("botonAgregarSede"))->click();
                escribir(d, QStringLiteral("Nombre de la sede"), QStringLiteral("Sede Soledad"));
                // With n = 1 the second "Dirección" (and below, "Ciudad" and "Departamento") is
                // written: the fields of the added branch.
                escribir(d, QStringLiteral("Dirección"), QStringLiteral("Cra 30 # 18-60"), 1);
                escribir(d, QStringLiteral("Ciudad"), QStringLiteral("Soledad"), 1);
                escribir(d, QStringLiteral("Departamento"), QStringLiteral("Atlántico"), 1);
                siguiente();
            }
            if (paso > 2) siguiente();
            if (ultimo) ultimo(d);
        });
}

}  // namespace

std::map<QString, std::function<QImage()>> piezasClientes() {
    return {
        {QStringLiteral("clientes_lista"), [] { return pantalla(new ClientesScreen(clientes().contexto()), QSize(1000, 620)); }},
        {QStringLiteral("clientes_lista_1280"), [] { return pantalla(new ClientesScreen(clientes().contexto()), QSize(1280, 720)); }},
        {QStringLiteral("clientes_lista_tarjetas"),
         [] { return pantalla(new ClientesScreen(clientes().contexto()), QSize(620, 760)); }},
        {QStringLiteral("clientes_lista_busqueda"),
         [] {
             auto* lista = new ClientesScreen(clientes().contexto());
             Ventana v(lista, QSize(1000, 420));
             // The text is set in the search field and the filter is applied directly to the list.
             lista->buscador()->controller()->setText(QStringLiteral("la"));
             lista->lista()->filtrar(QStringLiteral("la"));
             return v.imagen();
         }},
        {QStringLiteral("clientes_lista_eliminando"),
         [] {
             // The deletion of "Clínica San Rafael" waits for the server: its button is off.
             pruebas::EntornoApi entorno;
             // The DELETE reply is a 500 error held until `liberar`, so the deletion stays pending
             // while the screens are drawn.
             auto retenida = pruebas::RespuestaGuion::json(500, R"({"status":"error","message":"Falla"})");
             retenida.esperarLiberacion = true;
             entorno.api.responder("DELETE", "/empresas.php", retenida);
             // The deletion of e3 is started before the windows exist, so both draws show it in
             // progress.
             auto borrado = clientes().empresas.eliminarEmpresa(QStringLiteral("e3"));
             QImage imagen;
             {
                 Ventana v(new ClientesScreen(clientes().contexto()), QSize(1000, 460));
                 while (entorno.api.cuantas() == 0) pruebas::procesarEventos(1);
                 imagen = v.imagen();
             }
             {
                 Ventana v(new ClientesScreen(clientes().contexto()), QSize(620, 560));
                 // The narrow card layout is joined under the table. A null first image stays
                 // null.
                 imagen = imagen.isNull() ? imagen : juntar(imagen, v.imagen());
             }
             // The reply is released, and awaiting the deletion then throws; the error is
             // swallowed.
             entorno.api.liberar();
             try {
                 pruebas::runSync(std::move(borrado));
             } catch (...) {
             }
             return imagen;
         }},
        {QStringLiteral("empresa_detalle"),
         [] {
             return pantalla(new EmpresaDetalleScreen(clientes().contexto(), *clientes().empresas.buscarPorId(QStringLiteral("e1"))),
                             QSize(1000, 720));
         }},
        {QStringLiteral("empresa_detalle_1280"),
         [] {
             return pantalla(new EmpresaDetalleScreen(clientes().contexto(), *clientes().empresas.buscarPorId(QStringLiteral("e1"))),
                             QSize(1280, 720));
         }},
        {QStringLiteral("empresa_detalle_sin_principal"),
         [] {
             return pantalla(new EmpresaDetalleScreen(clientes().contexto(), *clientes().empresas.buscarPorId(QStringLiteral("e2"))),
                             QSize(700, 620));
         }},
        {QStringLiteral("confirmar_eliminacion"),
         [] {
             // A confirmation dialog with a title, a two-paragraph message and a button text.
             return conDialogo<DialogoFormulario, QCoro::Task<bool>>(QSize(1000, 620), [](QWidget* w) {
                 return confirmar(w, QStringLiteral("Eliminar empresa definitivamente"),
                                  QStringLiteral("¿Está seguro de eliminar definitivamente \"Básculas Ñandú S.A.S.\"?\n\n"
                                                 "Esta acción no se puede deshacer."),
                                  QStringLiteral("Eliminar definitivamente"));
             });
         }},
        {QStringLiteral("nueva_sede"),
         [] {
             return conDialogo<NuevaUbicacionDialog, QCoro::Task<std::optional<QString>>>(
                 QSize(1000, 720),
                 [](QWidget* w) {
                     return NuevaUbicacionDialog::ejecutar(w, clientes().ubicaciones, QStringLiteral("e1"), TipoUbicacion::sede);
                 },
                 [](NuevaUbicacionDialog* d) {
                     escribir(d, QStringLiteral("Nombre de la sede"), QStringLiteral("Planta Tocancipá"));
                     // The name is written, then the dialog's "botonPrincipal" is clicked before
                     // the grab.
                     d->findChild<CustomButton*>(QStringLiteral("botonPrincipal"))->click();
                 });
         }},
        {QStringLiteral("nuevo_contacto"),
         [] {
             return conDialogo<NuevoContactoDialog, QCoro::Task<bool>>(QSize(1000, 720), [](QWidget* w) {
                 return NuevoContactoDialog::ejecutar(w, clientes().contactos, QStringLiteral("u1"), TipoContacto::quienRecibe);
             });
         }},
        {QStringLiteral("nuevo_cliente_1_empresa"),
         [] {
             return asistente(0, [](NuevoClienteDialog* d) {
                 escribir(d, QStringLiteral("Nombre de la empresa"), QStringLiteral("Balanzas del Caribe S.A.S."));
                 // Tries to advance with the four-digit NIT "9015". The image shows the first step
                 // as it stands after that attempt.
                 escribir(d, QStringLiteral("NIT"), QStringLiteral("9015"));
                 pruebas::runSync(d->siguientePaso());
             });
         }},
        {QStringLiteral("nuevo_cliente_2_ubicacion"),
         [] {
             return asistente(1, [](NuevoClienteDialog* d) {
                 escribir(d, QStringLiteral("Dirección"), QStringLiteral("Cl 72 # 54-35"));
                 d->formularioActual()->findChild<QPushButton*>(QStringLiteral("botonAgregarSede"))->click();
             });
         }},
        {QStringLiteral("nuevo_cliente_3_horario"),
         [] {
             return asistente(2, [](NuevoClienteDialog* d) {
                 // The form on step 2 is cast to HorarioStep and dereferenced without a check. A
                 // block is added and cambiarDia is called with (1, 6, true).
                 auto* horario = qobject_cast<HorarioStep*>(d->formularioActual());
                 horario->agregarBloque();
                 horario->cambiarDia(1, 6, true);
                 // Down to the blocks.
                 pruebas::procesarEventos();
                 // Scrolls the dialog's scroll area to 300 pixels before the grab.
                 d->desplazable()->verticalScrollBar()->setValue(300);
             });
         }},
        {QStringLiteral("nuevo_cliente_4_contacto"), [] { return asistente(3); }},
    };
}
