#pragma once

// The setting of the user screens' tests: a database, the user directory with a signed-in user,
// the API stand-in, the platform fakes and a window whose navigator shows the screen.

#include "carpeta_temporal.h"
#include "entorno_api.h"
#include "formulario.h"
#include "plataforma_falsa.h"
#include "run_sync.h"
#include "teclado.h"

#include "database/app_database.h"
#include "navegador.h"
#include "providers/user_provider.h"
#include "repositories/sync_pendientes_repository.h"
#include "repositories/usuario_repository.h"
#include "services/api/sesion_actual.h"
#include "widgets/comunes.h"
#include "widgets/capa_modal.h"
#include "widgets/mensajes.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan::pruebas {

class BasePantallasUsuarios : public ::testing::Test {
protected:
    void SetUp() override {
        reloj::fijar([this] { return ahora; });
        sesion.establecerTokenSesionActual(QStringLiteral("sesion-pantallas-0123456789"));
        navegador = new Navegador;
        ventana.setCentralWidget(navegador);
        ventana.resize(1000, 720);
        ventana.show();
    }
    void TearDown() override {
        // Dialogs and screens go before the holders they use.
        delete navegador;
        procesarEventos();
        reloj::restablecer();
    }

    static UserModel usuario(const QString& id, UserRole rol, bool activo = true) {
        UserModel u;
        u.id = id;
        u.nombre = QStringLiteral("Nombre ") + id;
        u.usuario = id;
        u.correo = id + QStringLiteral("@korvan.co");
        u.telefono = QStringLiteral("3001234567");
        u.rol = rol;
        u.empresa = QStringLiteral("KORVAN");
        u.cargo = QStringLiteral("Cargo de ") + id;
        u.activo = activo;
        return u;
    }

    // Stores the users and makes the first one the signed-in user.
    void directorio(const std::vector<UserModel>& lista, MapaPermisos permisos = {}) {
        UsuarioRepository repositorio(db);
        for (const UserModel& u : lista) repositorio.guardarOActualizarUsuario(u);
        usuarios.cargarUsuariosDesdeBaseLocal();
        if (!lista.empty()) runSync(usuarios.iniciarSesion(lista.front(), std::move(permisos)));
    }

    template <class Pantalla>
    Pantalla* mostrar(Pantalla* pantalla) {
        navegador->apilar(pantalla);
        procesarEventos();
        return pantalla;
    }

    // The content dialog (a plain `CapaModal`) open on top, if any.
    CapaModal* dialogo() {
        procesarEventos();
        CapaModal* d = CapaModal::superior(&ventana);
        return d && d->metaObject() == &CapaModal::staticMetaObject ? d : nullptr;
    }
    // The result dialog open now, waiting up to 10 s for one (the server's answer comes from
    // another thread).
    DialogoMensaje* mensaje() {
        (void)QTest::qWaitFor([this] { return DialogoMensaje::abierto(&ventana) != nullptr; }, 10000);
        return DialogoMensaje::abierto(&ventana);
    }
    // The text of the open result dialog, "" when none is open.
    QString textoMensaje() {
        DialogoMensaje* m = mensaje();
        if (!m) return {};
        const auto* texto = m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"));
        return texto ? texto->texto() : QString();
    }
    void aceptarMensaje() {
        DialogoMensaje* m = mensaje();
        ASSERT_NE(m, nullptr);
        m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos();
    }
    void pulsar(CapaModal* d, int boton) {
        ASSERT_NE(d, nullptr);
        d->boton(boton)->click();
        procesarEventos();
    }
    // The line edit labelled `etiqueta` inside `w`.
    static QLineEdit* campo(QWidget* w, const QString& etiqueta) {
        for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
            if (e->accessibleName() == etiqueta) return e;
        }
        return nullptr;
    }
    // Every text of the widgets of `w` that show text of their own.
    static QStringList textos(QWidget* w) {
        QStringList r;
        for (auto* t : w->findChildren<TextoAjustado*>()) {
            if (t->isVisibleTo(w)) r << t->texto();
        }
        return r;
    }

    std::int64_t ahora = FechaHora::local(2025, 3, 1, 8, 0, 0).microsegundosDesdeEpoca();
    EntornoApi entorno;
    ApiSimulada& api = entorno.api;
    PlataformaFalsa plataforma;
    CarpetaTemporal carpeta;
    AppDatabase db{carpeta.ruta()};
    // The session of the database: the directory's client and the screens' use it.
    SesionActual& sesion = SesionActual::de(db);
    UserProvider usuarios{db, {}};
    QMainWindow ventana;
    Navegador* navegador = nullptr;
};

}  // namespace korvan::pruebas
