// The new-client wizard: each step's check before moving on, "Atrás", and the save of the whole
// client in one transaction, each record with its queued operation, the opening hours and
// contacts on the location they were entered for.

#include "base_pantallas_clientes.h"

#include "screens/clientes/dialogos/nuevo_cliente_dialog.h"
#include "screens/clientes/dialogos/steps/contacto_step.h"
#include "screens/clientes/dialogos/steps/horario_step.h"
#include "screens/clientes/dialogos/steps/ubicacion_step.h"

#include <QComboBox>
#include <QTimeEdit>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// The fixture opens the wizard over the page stacked in the base SetUp and keeps its task. Each
// test can then await the result, or TearDown does it.
class NuevoCliente : public BasePantallasClientes {
protected:
    void SetUp() override {
        BasePantallasClientes::SetUp();
        // The task is held in an optional. A test that moves it into runSync resets it, so
        // TearDown does not await it a second time.
        tarea.emplace(NuevoClienteDialog::ejecutar(navegador->currentWidget(), contexto()));
        // Found as the dialog on top of the window. The QPointer field turns null once the wizard
        // is destroyed, which `guardar` and the save test rely on.
        asistente = dialogo<NuevoClienteDialog>();
        ASSERT_NE(asistente, nullptr);
    }
    void TearDown() override {
        // The wizard is ended first and only if it still exists, so the pending task can finish
        // before it is awaited.
        if (asistente) asistente->terminar();
        if (tarea) runSync(std::move(*tarea));
        BasePantallasClientes::TearDown();
    }

    // Several buttons share the name "botonPrincipal"; only the visible one is the current
    // right-hand button, for example "Guardar" on the last step. Returns null if none is visible.
    CustomButton* derecho() {
        for (CustomButton* b : asistente->findChildren<CustomButton*>(QStringLiteral("botonPrincipal"))) {
            if (b->isVisibleTo(asistente)) return b;
        }
        return nullptr;
    }
    QPushButton* izquierdo() { return boton(asistente, QStringLiteral("botonIzquierdo")); }
    // Events are processed after the click so that step changes and error texts are in place
    // before the next check.
    void siguiente() {
        derecho()->click();
        procesarEventos();
    }
    template <class T>
    T* paso() {
        return qobject_cast<T*>(asistente->formularioActual());
    }

    // The default NIT " 1234" is five characters as typed. The first test shows "1234" alone being
    // rejected, and the save test shows the leading space is not stored.
    void llenarEmpresa(const QString& nit = QStringLiteral(" 1234")) {
        escribirEn(asistente, "Nombre de la empresa", "Básculas Ñandú");
        escribirEn(asistente, "NIT", nit);
    }
    // The main location without a name and `sedes` branches.
    void llenarUbicaciones(int sedes) {
        escribirEn(asistente, "Dirección", "Cra 1 # 2-3");
        escribirEn(asistente, "Ciudad", "Cali");
        escribirEn(asistente, "Departamento", "Valle");
        // Each press of "botonAgregarSede" adds a branch form. The branch name uses index i
        // because the main location has no name field, while address, city and department use i +
        // 1 because the main location's fields come first. With sedes = 2 this gives Sede A at
        // Calle 10 and Sede B at Calle 11.
        for (int i = 0; i < sedes; ++i) {
            boton(asistente, "botonAgregarSede")->click();
            escribirEn(asistente, "Nombre de la sede", QStringLiteral("Sede %1").arg(QChar(u'A' + i)), i);
            escribirEn(asistente, "Dirección", QStringLiteral("Calle %1").arg(i + 10), i + 1);
            escribirEn(asistente, "Ciudad", "Palmira", i + 1);
            escribirEn(asistente, "Departamento", "Valle", i + 1);
        }
    }
    // Requester and receiver of each location: "S<n>" and "R<n>", one job title left blank.
    void llenarContactos(int ubicaciones) {
        // "Cargo" and "Correo" occur twice per location, requester first and receiver second,
        // hence indices 2*i and 2*i + 1. Here only the requester's job title is filled in.
        for (int i = 0; i < ubicaciones; ++i) {
            escribirEn(asistente, "Nombre del solicitante", QStringLiteral("S%1").arg(i), i);
            escribirEn(asistente, "Cargo", QStringLiteral("Jefe %1").arg(i), 2 * i);
            escribirEn(asistente, "Celular", "300", i);
            escribirEn(asistente, "Correo", "s@x.co", 2 * i);
            escribirEn(asistente, "Nombre de quien recibe", QStringLiteral("R%1").arg(i), i);
            escribirEn(asistente, "Teléfono", "601", i);
            escribirEn(asistente, "Correo", "r@x.co", 2 * i + 1);
        }
    }
    // Fills the company and locations, then passes the hours step with its default block, and
    // arrives at the contacts step.
    void hastaContactos(int sedes) {
        llenarEmpresa();
        siguiente();
        llenarUbicaciones(sedes);
        siguiente();
        siguiente();
        ASSERT_EQ(asistente->pasoActual(), 3);
    }
    // Presses "Guardar" and waits until saving ends or the wizard has already been destroyed.
    // `asistente` can be null here after a successful save.
    void guardar() {
        siguiente();
        esperarQue([&] { return !asistente || !asistente->guardando(); });
        procesarEventos();
    }

    std::optional<QCoro::Task<bool>> tarea;
    QPointer<NuevoClienteDialog> asistente;
};

}  // namespace

TEST_F(NuevoCliente, CadaPasoSeCompruebaAntesDeSeguirYAtrasEmpiezaDeNuevo) {
    EXPECT_EQ(izquierdo()->text(), "Cancelar");
    siguiente();
    // With both fields empty the wizard stays on step 0 and shows one error per field, in field
    // order.
    EXPECT_EQ(asistente->pasoActual(), 0);
    EXPECT_EQ(errores(asistente), (QStringList{"Ingrese el nombre de la empresa", "Ingrese el NIT"}));
    llenarEmpresa("1234");
    siguiente();
    // Four characters are not accepted as a NIT.
    EXPECT_EQ(errores(asistente), QStringList{"El NIT no es válido"});
    llenarEmpresa(" 1234");  // five characters as typed
    siguiente();
    ASSERT_EQ(asistente->pasoActual(), 1);
    EXPECT_EQ(izquierdo()->text(), "Atrás");

    siguiente();
    EXPECT_EQ(errores(asistente), (QStringList{"Por favor ingrese la dirección", "Por favor ingrese la ciudad",
                                               "Por favor ingrese el departamento"}));
    llenarUbicaciones(1);
    // A name made only of blanks counts as empty.
    escribirEn(asistente, "Nombre de la sede", "   ");
    siguiente();
    EXPECT_EQ(errores(asistente), QStringList{"Ingrese el nombre de la sede"});
    escribirEn(asistente, "Nombre de la sede", "Norte");
    siguiente();
    ASSERT_EQ(asistente->pasoActual(), 2);

    // A block without days stops the step with a message.
    HorarioStep* horario = paso<HorarioStep>();
    // Turns days 1 to 5 off on block 0, leaving it with no day. A warning appears at once, but the
    // message only comes when trying to move on.
    for (int d = 1; d <= 5; ++d) horario->cambiarDia(0, d, false);
    EXPECT_NE(horario->findChild<QWidget*>("avisoSinDias"), nullptr);
    siguiente();
    EXPECT_EQ(aceptarMensaje(), "Complete correctamente el horario de atención.");
    EXPECT_EQ(asistente->pasoActual(), 2);
    // Turning day 3 on again gives the block a day, and the step passes.
    horario->cambiarDia(0, 3, true);
    siguiente();
    ASSERT_EQ(asistente->pasoActual(), 3);
    EXPECT_EQ(derecho()->text(), "Guardar");

    // Back: each step starts afresh; what was taken stays until the step passes again.
    izquierdo()->click();
    ASSERT_EQ(asistente->pasoActual(), 2);
    // Going back restores the hours step to its single initial block.
    EXPECT_EQ(paso<HorarioStep>()->bloquesActuales(), std::vector<HorarioBloque>{bloqueInicial()});
    izquierdo()->click();
    ASSERT_EQ(asistente->pasoActual(), 1);
    // The locations step is also back to empty, with no branches and no address, so it is refilled
    // with the main location only.
    EXPECT_EQ(paso<UbicacionStep>()->cantidadSedes(), 0);
    EXPECT_TRUE(paso<UbicacionStep>()->obtenerDatos().direccion.isEmpty());
    llenarUbicaciones(0);
    siguiente();
    ASSERT_EQ(asistente->pasoActual(), 2);
    // With a single location the hours step shows no location selector.
    EXPECT_EQ(paso<HorarioStep>()->findChild<QComboBox*>(), nullptr);  // one location now
    siguiente();
    EXPECT_EQ(paso<ContactoStep>()->findChildren<QWidget*>("tarjetaContactosUbicacion").size(), 1);

    // "Cancelar" on the first step ends the wizard without a result.
    izquierdo()->click();
    // The first press on "Atrás" is above this line and reaches step 2; these three reach step 1,
    // then step 0, and finally press "Cancelar".
    izquierdo()->click();
    izquierdo()->click();
    izquierdo()->click();
    // A cancelled wizard resolves its task to false and writes no company.
    EXPECT_FALSE(runSync(std::move(*tarea)));
    tarea.reset();
    EXPECT_TRUE(idsDe("empresas").isEmpty());
}

TEST_F(NuevoCliente, GuardaTodoEnOrdenYCadaHorarioYContactoEnSuUbicacion) {
    llenarEmpresa();
    siguiente();
    llenarUbicaciones(2);
    siguiente();
    // The first branch opens on Saturdays only; the others keep Monday to Friday.
    HorarioStep* horario = paso<HorarioStep>();
    // Index 1 is the first branch, Sede A, since the main location is index 0.
    horario->mostrarUbicacion(1);
    for (int d = 1; d <= 5; ++d) horario->cambiarDia(0, d, false);
    horario->cambiarDia(0, 6, true);
    siguiente();
    ASSERT_EQ(asistente->pasoActual(), 3);
    QStringList titulos;
    for (QWidget* t : paso<ContactoStep>()->findChildren<QWidget*>("tarjetaContactosUbicacion")) {
        titulos << t->findChild<QLabel*>()->text();
    }
    // One contact card per location, main first and titled "Ubicación 1" because it has no name.
    EXPECT_EQ(titulos, (QStringList{"Ubicación 1", "Sede A", "Sede B"}));
    llenarContactos(3);
    // The sixth "Cargo" field (index 5) is the receiver of the third location, Sede B. Blanks are
    // stored as no job title.
    escribirEn(asistente, "Cargo", "  ", 5);  // the receiver of the last location has no job title
    guardar();

    // After a successful save the wizard either reports `guardado` or is already destroyed.
    ASSERT_TRUE(asistente.isNull() || asistente->guardado());
    EXPECT_TRUE(runSync(std::move(*tarea)));
    tarea.reset();

    const EmpresaModel empresa = empresas.empresas().at(0);
    // The NIT typed as " 1234" is stored trimmed.
    EXPECT_EQ(empresa.nit, "1234");
    EXPECT_EQ(empresa.nombre, "Básculas Ñandú");
    const auto guardadas = UbicacionRepository(db).obtenerUbicaciones(*empresa.id);
    ASSERT_EQ(guardadas.size(), 3u);
    QStringList ubicacionesEsperadas;
    // A location without a name prints "-", so the main location reads "EMPRESA - ...".
    for (const UbicacionModel& u : guardadas) ubicacionesEsperadas << u.tipo + ' ' + u.nombre.value_or("-") + ' ' + u.direccion;
    EXPECT_EQ(ubicacionesEsperadas, (QStringList{"EMPRESA - Cra 1 # 2-3", "SEDE Sede A Calle 10", "SEDE Sede B Calle 11"}));

    const auto horariosDe = [&](int i) {
        QStringList r;
        for (const auto& h : HorarioEmpresaRepository(db).obtenerPorUbicacion(*guardadas[static_cast<std::size_t>(i)].id)) {
            r << QStringLiteral("%1 %2-%3").arg(h.diaSemana).arg(*h.horaInicio, *h.horaFin);
        }
        return r;
    };
    // The untouched main location keeps the default Monday to Friday block, 07:00 to 17:00, one
    // row per day.
    EXPECT_EQ(horariosDe(0), (QStringList{"1 07:00-17:00", "2 07:00-17:00", "3 07:00-17:00", "4 07:00-17:00", "5 07:00-17:00"}));
    EXPECT_EQ(horariosDe(1), QStringList{"6 07:00-17:00"});
    EXPECT_EQ(horariosDe(2).size(), 5);
    for (int i = 0; i < 3; ++i) {
        const auto deUbicacion = ContactoRepository(db).obtenerPorUbicacion(*guardadas[static_cast<std::size_t>(i)].id);
        ASSERT_EQ(deUbicacion.size(), 2u);
        // Contacts come back requester first, then receiver, for each location.
        EXPECT_EQ(deUbicacion[0].tipo + ' ' + deUbicacion[0].nombre, QStringLiteral("solicitante S%1").arg(i));
        EXPECT_EQ(deUbicacion[1].tipo + ' ' + deUbicacion[1].nombre, QStringLiteral("quien_recibe R%1").arg(i));
        EXPECT_EQ(deUbicacion[0].cargo, QStringLiteral("Jefe %1").arg(i));
    }
    EXPECT_EQ(ContactoRepository(db).obtenerPorUbicacion(*guardadas[2].id)[1].cargo, std::nullopt);

    // One "CREAR" per record, in the order of the save: company, locations, hours, contacts.
    QStringList orden;
    // Run-length count of pending rows in insertion order. A new "Entity x0" entry starts whenever
    // the entity changes, and the number after the last 'x' is then raised by one. For example,
    // rows Empresa, Ubicacion, Ubicacion give "Empresa x1", "Ubicacion x2".
    for (const FilaSql& f : db.consultar("SELECT entidad, operacion FROM sync_pendientes ORDER BY rowid")) {
        if (orden.isEmpty() || !orden.last().startsWith(*f.texto(u"entidad") + ' ')) orden << *f.texto(u"entidad") + " x0";
        QString& ultima = orden.last();
        ultima = ultima.section(' ', 0, 0) + QStringLiteral(" x%1").arg(ultima.section('x', -1).toInt() + 1);
        EXPECT_EQ(*f.texto(u"operacion"), "CREAR");
    }
    // 11 hours = 5 (main) + 1 (Sede A, Saturday) + 5 (Sede B); 6 contacts = 2 per location for 3
    // locations.
    EXPECT_EQ(orden, (QStringList{"Empresa x1", "Ubicacion x3", "HorarioEmpresa x11", "Contacto x6"}));
    EXPECT_EQ(empresas.empresas().size(), 1u);
    EXPECT_EQ(contactos.contactos().size(), 6u);
}

TEST_F(NuevoCliente, UnFalloNoDejaNadaYGuardarSePuedeRepetir) {
    // One branch, so 2 locations and contacts for both.
    hastaContactos(1);
    llenarContactos(2);
    // The trigger aborts only the receivers' inserts. Rows already written earlier in the same
    // save must therefore be rolled back, which the table checks below confirm.
    db.ejecutar("CREATE TRIGGER falla BEFORE INSERT ON contactos WHEN NEW.tipo = 'quien_recibe' "
                "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");

    // While saving both buttons are off and the busy button says so.
    derecho()->click();
    EXPECT_TRUE(asistente->guardando());
    EXPECT_FALSE(izquierdo()->isEnabled());
    EXPECT_EQ(derecho()->textoVisible(), "Guardando...");
    // The disabled "Atrás" has no effect while saving, so the wizard stays on step 3.
    izquierdo()->click();
    EXPECT_EQ(asistente->pasoActual(), 3);
    esperarQue([&] { return !asistente->guardando(); });
    EXPECT_TRUE(aceptarMensaje().startsWith("Error al guardar: "));
    for (const char* tabla : {"empresas", "ubicaciones", "horarios_empresas", "contactos", "sync_pendientes"}) {
        EXPECT_TRUE(idsDe(tabla).isEmpty()) << tabla;
    }
    EXPECT_TRUE(empresas.empresas().empty());
    EXPECT_EQ(asistente->pasoActual(), 3);
    EXPECT_TRUE(izquierdo()->isEnabled());

    // The entries are still there: once the cause is gone the same "Guardar" stores it all once.
    db.ejecutar("DROP TRIGGER falla");
    guardar();
    EXPECT_TRUE(runSync(std::move(*tarea)));
    tarea.reset();
    EXPECT_EQ(idsDe("empresas").size(), 1);
    EXPECT_EQ(idsDe("ubicaciones").size(), 2);
    EXPECT_EQ(idsDe("contactos").size(), 4);
    // 1 company + 2 locations + 10 hours (5 default days for each location) + 4 contacts = 17
    // pending operations, one per record.
    EXPECT_EQ(idsDe("sync_pendientes").size(), 1 + 2 + 10 + 4);
}

TEST_F(NuevoCliente, UnNitYaRegistradoNoGuardaNada) {
    // Company e0 already holds NIT "1234", the trimmed form of the " 1234" the wizard types.
    EmpresaRepository(db).guardarOActualizarDesdeApi(empresa("e0", "1234"));
    hastaContactos(0);
    llenarContactos(1);
    guardar();
    EXPECT_EQ(aceptarMensaje(), "Error al guardar: El NIT \"1234\" ya está registrado en otra empresa.");
    // The failed save adds no company, location or queued operation.
    EXPECT_EQ(idsDe("empresas"), QStringList{"e0"});
    EXPECT_TRUE(idsDe("ubicaciones").isEmpty());
    EXPECT_TRUE(idsDe("sync_pendientes").isEmpty());
}

TEST_F(NuevoCliente, ElHorarioSeEditaPorUbicacion) {
    llenarEmpresa();
    siguiente();
    llenarUbicaciones(2);
    siguiente();
    HorarioStep* horario = paso<HorarioStep>();
    auto* selector = horario->findChild<QComboBox*>("selectorUbicacion");
    ASSERT_NE(selector, nullptr);
    // Selector items read "kind or name · city"; item 2 is the second branch.
    EXPECT_EQ(selector->itemText(0), "Ubicación principal · Cali");
    EXPECT_EQ(selector->itemText(2), "Sede B · Palmira");
    EXPECT_EQ(horario->findChild<QLabel*>("insigniaUbicacion")->text(), "Principal");
    // A location with a single block shows no delete button, so at least one block always remains.
    EXPECT_EQ(horario->findChildren<QPushButton*>("botonEliminarBloque").size(), 0);  // a single block stays

    // Emitting `activated` stands in for the user's choice of Sede B.
    emit selector->activated(2);
    EXPECT_EQ(horario->posicionActual(), 2);
    EXPECT_EQ(horario->findChild<QLabel*>("nombreUbicacionHorario")->text(), "Sede B");
    EXPECT_EQ(horario->findChild<QLabel*>("insigniaUbicacion")->text(), "Sede");
    // A new block starts at 08:00 to 17:00 with no day selected, as the summaries below show.
    boton(horario, "botonAgregarBloque")->click();
    procesarEventos();
    ASSERT_EQ(horario->bloquesActuales().size(), 2u);
    EXPECT_EQ(horario->bloquesActuales()[1], (HorarioBloque{.inicio = QTime(8, 0), .fin = QTime(17, 0)}));
    QStringList resumenes;
    for (QLabel* l : horario->findChildren<QLabel*>("resumenBloque")) {
        if (l->isVisibleTo(horario)) resumenes << l->text();
    }
    EXPECT_EQ(resumenes, (QStringList{"5 días seleccionados", "Sin días seleccionados"}));
    int eliminables = 0;
    // Adding the bool counts 1 per visible delete button; with two blocks both are offered.
    for (QPushButton* b : horario->findChildren<QPushButton*>("botonEliminarBloque")) eliminables += b->isVisibleTo(horario);
    EXPECT_EQ(eliminables, 2);

    // The time picker: a picked time replaces the block's start, a cancelled one leaves it.
    auto eleccion = horario->seleccionarHora(1, true);
    auto* selectorHora = dialogo<DialogoFormulario>();
    ASSERT_NE(selectorHora, nullptr);
    selectorHora->findChild<QTimeEdit*>("editorHora")->setTime(QTime(12, 30));
    boton(selectorHora, "botonAceptar")->click();
    runSync(std::move(eleccion));
    EXPECT_EQ(horario->bloquesActuales()[1].inicio, QTime(12, 30));
    // `false` picks the block's end. Cancelling leaves the end at 17:00.
    auto cancelada = horario->seleccionarHora(1, false);
    boton(dialogo<DialogoFormulario>(), "botonCancelar")->click();
    runSync(std::move(cancelada));
    EXPECT_EQ(horario->bloquesActuales()[1].fin, QTime(17, 0));

    // The other locations were not touched.
    emit selector->activated(0);
    // Switching back to the main location shows its single block, unaffected by the edits to Sede
    // B.
    EXPECT_EQ(horario->bloquesActuales().size(), 1u);
}
