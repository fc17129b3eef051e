// The company list (search, roles, deletion with its confirmation and report) and the company
// detail (active locations only, main location first, the warning without one, the location
// dialog), and the contact dialog.

#include "base_pantallas_clientes.h"

#include "screens/clientes/dialogos/nueva_ubicacion_dialog.h"
#include "screens/clientes/dialogos/nuevo_contacto_dialog.h"
#include "screens/clientes/dialogos/steps/ubicacion_step.h"
#include "screens/clientes/clientes_screen.h"
#include "screens/clientes/empresa_detalle_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "marco_prueba.h"
#include "../textos_pintados.h"
#include "screens/menu/app_drawer.h"
#include "widgets/barra_titulo.h"
#include "theme.h"

#include <set>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// The fixture pushes client screens, built from the shared context, onto the navigator.
class PantallasEmpresas : public BasePantallasClientes {
protected:
    ClientesScreen* abrirLista() {
        auto* pantalla = new ClientesScreen(contexto());
        navegador->apilar(pantalla);
        procesarEventos();
        return pantalla;
    }
    EmpresaDetalleScreen* abrirDetalle(const QString& id) {
        // The company is dereferenced from the holder, so `id` must already be loaded there.
        auto* pantalla = new EmpresaDetalleScreen(contexto(), *empresas.buscarPorId(id));
        navegador->apilar(pantalla);
        procesarEventos();
        return pantalla;
    }
    // Helper that stores a location. The name "NULL" leaves `nombre` unset; the address is "Dir "
    // + id in Cali, Valle, which is what the expected rows such as "Dir a1 | Cali, Valle" come
    // from.
    void ubicacion(const QString& id, const QString& empresaId, const QString& tipo, const QString& nombre, bool activa = true) {
        UbicacionModel u{.id = id, .tipo = tipo, .empresaId = empresaId, .direccion = "Dir " + id, .ciudad = "Cali",
                         .departamento = "Valle", .activa = activa};
        if (nombre != "NULL") u.nombre = nombre;
        UbicacionRepository(db).guardarOActualizarDesdeApi(u);
    }
};

}  // namespace

TEST_F(PantallasEmpresas, LaListaSeFiltraAlEscribirYLaEliminacionEsSoloDeTresRoles) {
    iniciarSesionComo(UserRole::gerencia);
    ClientesScreen* lista = abrirLista();
    // With no company loaded the list shows its empty-state widget.
    EXPECT_EQ(lista->findChild<QWidget*>("sinEmpresas")->isVisibleTo(lista), true);

    EmpresaModel conComercial = empresa("e1", "900-1", "Básculas Ñandú");
    conComercial.nombreComercial = "Ñandú";
    EmpresaRepository(db).guardarOActualizarDesdeApi(conComercial);
    EmpresaRepository(db).guardarOActualizarDesdeApi(empresa("e2", "800-2", "Frigoríficos La Unión"));
    // Reloading the holder refreshes the screen that is already open.
    empresas.cargarEmpresas();
    EXPECT_FALSE(lista->findChild<QWidget*>("sinEmpresas")->isVisibleTo(lista));
    // The second company has no commercial name, so its row has one cell fewer.
    EXPECT_EQ(filasDe(lista->lista()->filasMostradas()),
              (QStringList{"Básculas Ñandú | 900-1 | Ñandú", "Frigoríficos La Unión | 800-2"}));
    // -1 means no actions column: gerencia may not delete.
    EXPECT_EQ(lista->lista()->modeloBase()->columnaAcciones(), -1);  // gerencia: no deletion

    // "ñand" matches "Ñandú" despite the different case of the first letter.
    escribir(lista->buscador()->controller(), "ñand");
    EXPECT_EQ(filasDe(lista->lista()->filasMostradas()), QStringList{"Básculas Ñandú | 900-1 | Ñandú"});
    // Typing adds to the search, so it becomes "ñandx" and matches nothing.
    escribir(lista->buscador()->controller(), "x");
    EXPECT_EQ(lista->lista()->filasMostradas()->rowCount(), 0);
    lista->buscador()->controller()->clear();
    // The search also matches the NIT.
    escribir(lista->buscador()->controller(), "800");
    EXPECT_EQ(filasDe(lista->lista()->filasMostradas()), QStringList{"Frigoríficos La Unión | 800-2"});

    // The rows offer the deletion as soon as the signed-in user may delete.
    iniciarSesionComo(UserRole::controlInternoCalidad);
    EXPECT_TRUE(lista->conEliminacion());
    // The actions column comes after name, NIT and commercial name, at column 3.
    EXPECT_EQ(lista->lista()->modeloBase()->headerData(3, Qt::Horizontal).toString(), "Acciones");
    // A change of role rebuilds the rows but keeps the "800" search.
    EXPECT_EQ(lista->lista()->filasMostradas()->rowCount(), 1);  // the search stays

    // A tap opens the company.
    lista->lista()->tocarMostrada(0);
    procesarEventos();
    auto* detalle = qobject_cast<EmpresaDetalleScreen*>(navegador->currentWidget());
    ASSERT_NE(detalle, nullptr);
    EXPECT_EQ(detalle->findChild<BarraTitulo*>()->titulo(), "Frigoríficos La Unión");
}

TEST_F(PantallasEmpresas, LaTarjetaLlevaNitYSoloElNombreComercialQueExiste) {
    iniciarSesionComo(UserRole::gerencia);
    EmpresaModel conComercial = empresa("e1", "900-1", "Básculas Ñandú");
    conComercial.nombreComercial = "Ñandú";
    EmpresaRepository(db).guardarOActualizarDesdeApi(conComercial);
    EmpresaRepository(db).guardarOActualizarDesdeApi(empresa("e2", "800-2", "Frigoríficos La Unión"));
    empresas.cargarEmpresas();
    ClientesScreen* lista = abrirLista();
    // At this narrower width the list switches to its card layout.
    ventana.resize(600, 720);
    procesarEventos();
    ASSERT_EQ(lista->lista()->forma(), ListaResponsivaBase::Forma::tarjetas);
    // Each card shows the name, "NIT: " plus the NIT, and the commercial name only when there is
    // one.
    EXPECT_EQ(pruebas::textosPintados(*lista->lista()),
              (QStringList{"Básculas Ñandú", "NIT: 900-1", "Ñandú", "Frigoríficos La Unión", "NIT: 800-2"}));
}

// Showing the list logs each company once per build of the list (the holder's list, then the
// list read again after the first frame) and once for the reload itself; nothing more.
TEST_F(PantallasEmpresas, MostrarLaListaRegistraCadaEmpresaUnaVezPorConstruccion) {
    for (const QString id : {"e1", "e2", "e3"}) EmpresaRepository(db).guardarOActualizarDesdeApi(empresa(id, "NIT-" + id, "Empresa " + id));
    empresas.cargarEmpresas();
    // Log lines from setup and loading are cleared, so only those written while opening the list
    // are counted.
    lineas.clear();

    abrirLista();

    const QStringList log = registro();
    for (const char* id : {"e1", "e2", "e3"}) {
        const QString empresaLinea = QStringLiteral("Empresa %1 | ID: %1").arg(QString::fromLatin1(id));
        EXPECT_EQ(log.filter("CLIENTES SCREEN: " + empresaLinea).size(), 2) << id;
        EXPECT_EQ(log.filter("EMPRESA PROVIDER: " + empresaLinea).size(), 1) << id;
    }
    // The count line is written twice, once per build of the list.
    EXPECT_EQ(log.filter("CLIENTES SCREEN: empresas = 3").size(), 2);
}

TEST_F(PantallasEmpresas, EliminarPideConfirmacionYInformaElResultado) {
    iniciarSesionComo(UserRole::directorServicios);
    EmpresaRepository(db).guardarOActualizarDesdeApi(empresa("e1", "900-1", "Básculas"));
    // e2 is added through the holder and expected to have an operation still queued, which makes
    // the server-side deletion refuse it below.
    empresas.agregarEmpresa(empresa("e2", "800-2", "Encolada"));
    api.responder("DELETE", "/empresas.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    ClientesScreen* lista = abrirLista();

    // Cancelling the confirmation sends no request, as the request count checked just after shows.
    auto cancelada = lista->eliminar(*empresas.buscarPorId("e1"));
    auto* confirmacion = dialogo<DialogoFormulario>();
    ASSERT_NE(confirmacion, nullptr);
    EXPECT_EQ(confirmacion->accessibleName(), "Eliminar empresa definitivamente");
    EXPECT_EQ(confirmacion->findChild<TextoAjustado*>("textoConfirmacion")->texto(),
              "¿Está seguro de eliminar definitivamente \"Básculas\"?\n\nEsta acción no se puede deshacer.");
    EXPECT_EQ(boton(confirmacion, "botonConfirmar")->text(), "Eliminar definitivamente");
    boton(confirmacion, "botonCancelar")->click();
    runSync(std::move(cancelada));
    EXPECT_EQ(api.cuantas(), 0u);

    // e2 is refused with its queued-operation message.
    auto rechazada = lista->eliminar(*empresas.buscarPorId("e2"));
    boton(dialogo<DialogoFormulario>(), "botonConfirmar")->click();
    esperarQue([&] { return dialogo<DialogoMensaje>() != nullptr; });
    EXPECT_EQ(aceptarMensaje(), "No se pudo eliminar la empresa: La empresa tiene operaciones pendientes de "
                                "sincronización. Sincronícela antes de eliminarla.");
    runSync(std::move(rechazada));

    // e1 is deleted with a success-type message and disappears from the shown rows.
    auto aceptada = lista->eliminar(*empresas.buscarPorId("e1"));
    boton(dialogo<DialogoFormulario>(), "botonConfirmar")->click();
    esperarQue([&] { return dialogo<DialogoMensaje>() != nullptr; });
    EXPECT_EQ(dialogo<DialogoMensaje>()->tipo(), TipoMensajeKorvan::exito);
    EXPECT_EQ(aceptarMensaje(), "Empresa eliminada definitivamente.");
    runSync(std::move(aceptada));
    EXPECT_EQ(filasDe(lista->lista()->filasMostradas()), QStringList{"Encolada | 800-2"});

    // Without a connection nothing was deleted, and the message does not promise a later send.
    api.responder("DELETE", "/empresas.php", RespuestaGuion::cerrada());
    EmpresaRepository(db).guardarOActualizarDesdeApi(empresa("e3", "700-3", "Sin red"));
    auto sinRed = lista->eliminar(*empresas.buscarPorId("e3"));
    boton(dialogo<DialogoFormulario>(), "botonConfirmar")->click();
    esperarQue([&] { return dialogo<DialogoMensaje>() != nullptr; });
    const QString mensaje = aceptarMensaje();
    runSync(std::move(sinRed));
    EXPECT_EQ(mensaje, "No se pudo eliminar la empresa: Sin conexión con el servidor. La empresa no se eliminó; "
                       "inténtelo de nuevo con conexión.");
    // e3 stays after the closed connection, next to e2.
    EXPECT_EQ(idsDe("empresas"), (QStringList{"e2", "e3"}));
}

TEST_F(PantallasEmpresas, LaEliminacionSeOfreceEnRojoSoloALosTresRoles) {
    EmpresaRepository(db).guardarOActualizarDesdeApi(empresa("e1", "900-1", "Básculas"));
    empresas.cargarEmpresas();
    ClientesScreen* lista = abrirLista();
    const auto accionesDeLaFila = [&] {
        const QAbstractItemModel* filas = lista->lista()->filasMostradas();
        return filas->index(0, filas->columnCount() - 1).data(rol::acciones).value<QList<AccionFila>>();
    };
    const std::set<UserRole> conEliminacion{UserRole::superAdministrador, UserRole::controlInternoCalidad,
                                            UserRole::directorServicios};
    // Cases: signed out at the start, each role in turn, then signed out again right after the
    // last role.
    std::vector<std::optional<UserRole>> casos{std::nullopt};
    for (UserRole r : todosLosRoles()) casos.emplace_back(r);
    casos.emplace_back(std::nullopt);  // signed out after a role that may delete
    for (const std::optional<UserRole>& rol : casos) {
        if (rol) iniciarSesionComo(*rol);
        else runSync(usuarios.cerrarSesion());
        procesarEventos();
        const std::string nombre = rol ? nombreRol(*rol).toStdString() : "sin usuario";
        const bool ofrece = rol && conEliminacion.contains(*rol);
        EXPECT_EQ(lista->conEliminacion(), ofrece) << nombre;
        // The actions column exists exactly when the role may delete.
        EXPECT_EQ(lista->lista()->modeloBase()->columnaAcciones() >= 0, ofrece) << nombre;
        const QList<AccionFila> acciones = accionesDeLaFila();
        if (!ofrece) {
            EXPECT_TRUE(acciones.isEmpty()) << nombre;
            continue;
        }
        ASSERT_EQ(acciones.size(), 1) << nombre;
        EXPECT_EQ(acciones[0].texto, "Eliminar definitivamente") << nombre;
        // The deletion action is drawn in the error red of the theme.
        EXPECT_EQ(acciones[0].color, QColor(colores::rojoError)) << nombre;
        EXPECT_TRUE(acciones[0].habilitada) << nombre;
    }
}

TEST_F(PantallasEmpresas, MientrasSeEliminaElBotonEstaApagadoYUnFalloDelServidorNoPrometeReintentos) {
    iniciarSesionComo(UserRole::superAdministrador);
    EmpresaRepository(db).guardarOActualizarDesdeApi(empresa("e1", "900-1", "Básculas"));
    // A 503 held until `liberar()`, so the deletion stays in flight while the checks below run.
    auto retenida = RespuestaGuion::json(503, R"({"status":"error","message":"Mantenimiento"})");
    retenida.esperarLiberacion = true;
    api.responder("DELETE", "/empresas.php", retenida);
    ClientesScreen* lista = abrirLista();
    const auto accion = [&] {
        const QAbstractItemModel* filas = lista->lista()->filasMostradas();
        return filas->index(0, filas->columnCount() - 1).data(rol::acciones).value<QList<AccionFila>>().value(0);
    };

    auto borrado = lista->eliminar(*empresas.buscarPorId("e1"));
    boton(dialogo<DialogoFormulario>(), "botonConfirmar")->click();
    // Waits until the request has reached the scripted API.
    esperarQue([&] { return api.cuantas() > 0; });
    // The row's action is disabled while its deletion is pending.
    EXPECT_FALSE(accion().habilitada);
    // Pressed again meanwhile (the keyboard's menu or a second window): nothing is asked or sent.
    auto otra = lista->eliminar(*empresas.buscarPorId("e1"));
    // The second call asks nothing: no confirmation dialog opens.
    EXPECT_EQ(dialogo<DialogoFormulario>(), nullptr);
    runSync(std::move(otra));

    api.liberar();
    esperarQue([&] { return dialogo<DialogoMensaje>() != nullptr; });
    const QString mensaje = aceptarMensaje();
    runSync(std::move(borrado));
    EXPECT_EQ(mensaje, "No se pudo eliminar la empresa: Error del servidor. Inténtelo de nuevo más tarde.");
    EXPECT_FALSE(mensaje.contains("reintentará", Qt::CaseInsensitive));
    // Once the failure is reported the action is enabled again.
    EXPECT_TRUE(accion().habilitada);
    // Exactly one DELETE was sent, despite the second press.
    EXPECT_EQ(api.peticionesA("/empresas.php").size(), 1u);
    EXPECT_EQ(idsDe("empresas"), QStringList{"e1"});
}

TEST_F(PantallasEmpresas, ElDetalleMuestraLasUbicacionesActivasConLaPrincipalPrimero) {
    EmpresaRepository repositorio(db);
    for (const char* id : {"A", "B", "C"}) repositorio.guardarOActualizarDesdeApi(empresa(id, QStringLiteral("NIT-") + id, id));
    // A: its main location is inactive; two active branches (one without a name), one inactive.
    ubicacion("a1", "A", TipoUbicacion::sede, "Norte");
    ubicacion("a2", "A", TipoUbicacion::empresa, "NULL", false);
    ubicacion("a3", "A", TipoUbicacion::sede, "  ");
    ubicacion("a4", "A", TipoUbicacion::sede, "Cerrada", false);
    // B: only its main location. C: branches listed before the main location.
    ubicacion("b1", "B", TipoUbicacion::empresa, "NULL");
    ubicacion("c1", "C", TipoUbicacion::sede, "Sur");
    ubicacion("c2", "C", TipoUbicacion::empresa, "NULL");

    struct Caso {
        QString empresa;
        QStringList principal, sedes;
        bool agregarSede, aviso, tituloPrincipal;
    };
    // A: the main location is inactive, so the principal list is empty, the unnamed branch shows
    // as "Sede", adding a branch is disabled and the warning shows. B: no "Sedes" title. C: the
    // main location is shown first, with both titles.
    const Caso casos[] = {
        {"A", {}, {"Norte | Dir a1 | Cali, Valle", "Sede | Dir a3 | Cali, Valle"}, false, true, false},
        {"B", {"Ubicación de la empresa | Dir b1 | Cali, Valle"}, {}, true, false, false},
        {"C", {"Ubicación de la empresa | Dir c2 | Cali, Valle"}, {"Sur | Dir c1 | Cali, Valle"}, true, false, true},
    };
    for (const Caso& c : casos) {
        EmpresaDetalleScreen* detalle = abrirDetalle(c.empresa);
        const std::string que = c.empresa.toStdString();
        EXPECT_EQ(filasDe(detalle->listaPrincipal()->filasMostradas()), c.principal) << que;
        EXPECT_EQ(filasDe(detalle->listaSedes()->filasMostradas()), c.sedes) << que;
        // The main location heads `ubicaciones()` whenever there is an active one.
        EXPECT_EQ(detalle->ubicaciones().front().tipo, c.principal.isEmpty() ? TipoUbicacion::sede : TipoUbicacion::empresa);
        EXPECT_EQ(detalle->botonAgregarSede()->isEnabled(), c.agregarSede) << que;
        EXPECT_EQ(detalle->findChild<QWidget*>("avisoSinPrincipal")->isVisibleTo(detalle), c.aviso) << que;
        QStringList titulos;
        for (TituloSeccion* t : detalle->findChildren<TituloSeccion*>()) {
            if (t->isVisibleTo(detalle)) titulos << t->findChild<QLabel*>()->text();
        }
        QStringList esperados;
        if (c.tituloPrincipal) esperados << "Ubicación de la empresa";
        if (!c.sedes.isEmpty()) esperados << "Sedes";
        EXPECT_EQ(titulos, esperados) << que;
        // Pops the detail so the next case opens its own.
        navegador->retroceder();
    }
}

TEST_F(PantallasEmpresas, UnaSedeSeAgregaYSeEditaConElDialogo) {
    EmpresaRepository(db).guardarOActualizarDesdeApi(empresa("B", "NIT-B", "B"));
    ubicacion("b1", "B", TipoUbicacion::empresa, "NULL");
    EmpresaDetalleScreen* detalle = abrirDetalle("B");

    detalle->botonAgregarSede()->click();
    auto* nueva = dialogo<NuevaUbicacionDialog>();
    ASSERT_NE(nueva, nullptr);
    EXPECT_EQ(nueva->accessibleName(), "Nueva Sede");
    // An empty form shows all four errors, in field order.
    nueva->findChild<CustomButton*>("botonPrincipal")->click();
    procesarEventos();
    EXPECT_EQ(errores(nueva), (QStringList{"Ingrese el nombre de la sede", "Por favor ingrese la dirección",
                                           "Por favor ingrese la ciudad", "Por favor ingrese el departamento"}));
    // The name is stored trimmed as "Norte", while a city of blanks passes the check and is stored
    // empty.
    escribirEn(nueva, "Nombre de la sede", " Norte ");
    escribirEn(nueva, "Dirección", "Cra 9");
    escribirEn(nueva, "Ciudad", " ");  // blanks count as a city
    escribirEn(nueva, "Departamento", "Valle");
    nueva->findChild<CustomButton*>("botonPrincipal")->click();
    esperarQue([&] { return dialogo<NuevaUbicacionDialog>() == nullptr; });
    ASSERT_EQ(detalle->listaSedes()->filasMostradas()->rowCount(), 1);
    const UbicacionModel sede = detalle->ubicaciones().back();
    EXPECT_EQ(sede.nombre, "Norte");
    EXPECT_EQ(sede.ciudad, "");
    EXPECT_EQ(sede.empresaId, "B");
    // The creation queues exactly one "CREAR" for the new location.
    EXPECT_EQ(cola(), QStringList{"ubicaciones.php " + *sede.id + " CREAR"});

    // Editing keeps what the form does not show, and the creation still queued stays one "CREAR".
    UbicacionModel conTelefono = sede;
    conTelefono.telefono = "6021234";
    conTelefono.correo = "sede@x.co";
    // Phone and email are set through the repository, outside the form, so the edit must keep
    // them.
    UbicacionRepository(db).actualizarUbicacion(conTelefono);
    auto edicion = detalle->abrirDialogoUbicacion(TipoUbicacion::sede, conTelefono);
    auto* editar = dialogo<NuevaUbicacionDialog>();
    ASSERT_NE(editar, nullptr);
    EXPECT_EQ(editar->accessibleName(), "Editar Sede");
    EXPECT_EQ(editar->findChild<CustomButton*>("botonPrincipal")->text(), "Actualizar");
    escribirEn(editar, "Dirección", "Cra 10");
    escribirEn(editar, "Ciudad", "Palmira");  // stored empty, the form asks for it again
    editar->findChild<CustomButton*>("botonPrincipal")->click();
    runSync(std::move(edicion));
    const UbicacionModel editada = *UbicacionRepository(db).buscarPorId(*sede.id);
    EXPECT_EQ(editada.direccion, "Cra 10");
    EXPECT_EQ(editada.telefono, "6021234");
    EXPECT_EQ(editada.correo, "sede@x.co");
    // The edit updates the queued "CREAR" in place, keeping a single operation whose payload now
    // includes the phone.
    const auto pendientes = repo.obtenerPendientes();
    ASSERT_EQ(pendientes.size(), 1u);
    EXPECT_EQ(pendientes.front().operacion, "CREAR");
    EXPECT_EQ(json::parsear(pendientes.front().payload)->at("telefono"), "6021234");
    EXPECT_EQ(detalle->ubicaciones().back().direccion, "Cra 10");

    // A save that fails keeps the dialog open with what was typed.
    db.ejecutar("CREATE TRIGGER falla BEFORE UPDATE ON ubicaciones BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    auto fallida = detalle->abrirDialogoUbicacion(TipoUbicacion::sede, editada);
    auto* otra = dialogo<NuevaUbicacionDialog>();
    escribirEn(otra, "Dirección", "Cra 11");
    otra->findChild<CustomButton*>("botonPrincipal")->click();
    esperarQue([&] { return dialogo<DialogoMensaje>() != nullptr; });
    EXPECT_TRUE(aceptarMensaje().startsWith("No fue posible actualizar la ubicación: "));
    // On failure the same dialog stays on top, with the typed address kept.
    ASSERT_EQ(dialogo<NuevaUbicacionDialog>(), otra);
    EXPECT_EQ(otra->formulario()->obtenerDatos().direccion, "Cra 11");
    boton(otra, "botonCancelar")->click();
    runSync(std::move(fallida));
    // The stored address is still the last successful one.
    EXPECT_EQ(UbicacionRepository(db).buscarPorId(*sede.id)->direccion, "Cra 10");
}

TEST_F(PantallasEmpresas, UnaCargaFallidaOfreceReintentar) {
    EmpresaRepository(db).guardarOActualizarDesdeApi(empresa("B", "NIT-B", "B"));
    // Renaming the table makes the location load fail, and the screen shows its error state
    // without the add-branch button.
    db.ejecutar("ALTER TABLE ubicaciones RENAME TO ubicaciones_fuera");
    EmpresaDetalleScreen* detalle = abrirDetalle("B");
    EXPECT_TRUE(detalle->findChild<QWidget*>("errorUbicaciones")->isVisibleTo(detalle));
    EXPECT_FALSE(detalle->botonAgregarSede()->isVisibleTo(detalle));
    db.ejecutar("ALTER TABLE ubicaciones_fuera RENAME TO ubicaciones");
    ubicacion("b1", "B", TipoUbicacion::empresa, "NULL");
    // After the table is restored, "botonReintentar" reloads in place and shows the main location.
    boton(detalle, "botonReintentar")->click();
    EXPECT_FALSE(detalle->findChild<QWidget*>("errorUbicaciones")->isVisibleTo(detalle));
    EXPECT_EQ(detalle->listaPrincipal()->filasMostradas()->rowCount(), 1);
}

TEST_F(PantallasEmpresas, UnContactoNuevoDeUnaUbicacion) {
    // Opens the dialog for location "u1" as a receiver; the title is the same for either kind.
    auto tarea = NuevoContactoDialog::ejecutar(navegador->currentWidget(), contactos, "u1", TipoContacto::quienRecibe);
    auto* d = dialogo<NuevoContactoDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->accessibleName(), "Nuevo Contacto");
    d->findChild<CustomButton*>("botonPrincipal")->click();
    procesarEventos();
    // Error texts name the contact kind, "quien recibe" here.
    EXPECT_EQ(errores(d), (QStringList{"Ingrese el nombre de quien recibe", "Ingrese el teléfono de quien recibe",
                                       "Ingrese el correo de quien recibe"}));
    // The name is stored trimmed, and no job title is stored as nullopt.
    escribirEn(d, "Nombre", " Ana Peña ");
    escribirEn(d, "Teléfono", "300");
    escribirEn(d, "Correo", "ana@x.co");
    d->findChild<CustomButton*>("botonPrincipal")->click();
    EXPECT_TRUE(runSync(std::move(tarea)));
    const auto guardados = ContactoRepository(db).obtenerPorUbicacion("u1");
    ASSERT_EQ(guardados.size(), 1u);
    EXPECT_EQ(guardados.front().nombre, "Ana Peña");
    EXPECT_EQ(guardados.front().tipo, "quien_recibe");
    EXPECT_EQ(guardados.front().cargo, std::nullopt);
    EXPECT_EQ(cola(), QStringList{"contactos.php " + *guardados.front().id + " CREAR"});

    auto cancelada = NuevoContactoDialog::ejecutar(navegador->currentWidget(), contactos, "u1", TipoContacto::solicitante);
    boton(dialogo<NuevoContactoDialog>(), "botonCancelar")->click();
    // Cancelling resolves the task to false.
    EXPECT_FALSE(runSync(std::move(cancelada)));
}

TEST(MenuEmpresas, LaEntradaCierraElMenuYAbreLasEmpresasDeLaRaiz) {
    MarcoPrueba marco;
    marco.iniciarSesion(usuarioDePrueba(UserRole::gerencia));
    EmpresaRepository(marco.db()).guardarOActualizarDesdeApi(
        {.id = "e1", .nombre = "Básculas Ñandú", .nit = "900-1", .fechaCreacion = FechaHora::ahora()});
    auto* tablero = new DashboardScreen;
    marco.navegador().apilar(tablero);
    procesarEventos(5);
    // Pages present before the menu opens; choosing "Empresas" must add exactly one.
    const int paginas = marco.navegador().count();
    tablero->abrirMenu();
    QTest::mouseClick(tablero->menu()->drawer()->entrada(QStringLiteral("Empresas")), Qt::LeftButton);
    procesarEventos(5);
    EXPECT_FALSE(tablero->menu()->abierto());
    EXPECT_EQ(marco.navegador().count(), paginas + 1);
    auto* empresasPantalla = marco.actual<ClientesScreen>();
    ASSERT_NE(empresasPantalla, nullptr);
    EXPECT_EQ(filasDe(empresasPantalla->lista()->filasMostradas()), QStringList{"Básculas Ñandú | 900-1"});
    // The companies holder exists in the root once the screen has used it.
    EXPECT_TRUE(marco.raiz().creado<EmpresaProvider>());
}
