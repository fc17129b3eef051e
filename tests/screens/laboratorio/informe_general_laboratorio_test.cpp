// The general laboratory report form offscreen: the ids taken from the request, the photo rule,
// the service types written as lines with the "other" line last (and no trace of an empty
// "other"), a stored report read back onto its boxes, unknown content keys kept, the PDF button
// off until the first save, then the preview of the saved report, saves cut off and repeated, and
// the seal and work order fields drawn as the house's text fields.

#include "../estilo_de_la_casa.h"
#include "informe_laboratorio_prueba.h"
#include "lectura_pdf.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "providers/informe_laboratorio_provider.h"
#include "repositories/informe_laboratorio_repository.h"
#include "screens/laboratorio/informe_general_laboratorio_screen.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "utils/diagnostico.h"
#include "utils/json.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

namespace ril = reglas_informe_lab;
using pruebas::procesarEventos;

class InformeGeneralLaboratorio : public ::testing::Test {
protected:
    void SetUp() override { diagnostico::establecerSalida([](const QString&) {}); }
    void TearDown() override {
        marco.reset();
        diagnostico::restablecer();
    }

    InformeGeneralLaboratorioScreen* abrir(pruebas::OpcionesInformeLab opciones) {
        marco = std::make_unique<pruebas::MarcoPrueba>();
        escena = pruebas::sembrarInformeLaboratorio(marco->db(), opciones);
        auto* pantalla = new InformeGeneralLaboratorioScreen(escena.equipo);
        marco->navegador().apilar(pantalla);
        EXPECT_TRUE(QTest::qWaitFor([pantalla] { return !pantalla->cargando(); }, 20000));
        procesarEventos();
        return pantalla;
    }
    // The text of the result dialog open now ("" when none), which is then closed.
    QString mensaje() {
        (void)QTest::qWaitFor([this] { return DialogoMensaje::abierto(&marco->ventana()) != nullptr; }, 20000);
        DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana());
        if (!m) return {};
        const QString texto = m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto();
        m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos();
        return texto;
    }
    // A photo picked from the file dialog.
    void agregarFoto(InformeGeneralLaboratorioScreen* s, int tono) {
        const QString ruta = carpetaFotos.filePath(QStringLiteral("foto%1.jpg").arg(tono));
        QFile archivo(ruta);
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
        archivo.write(pruebas::fotoLaboratorioDePrueba(2400, 1200, tono));
        archivo.close();
        const std::size_t antes = s->fotos().size();
        marco->plataforma.archivos->respuestas.push_back({ruta});
        s->botonGaleria()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->fotos().size() > antes; }, 20000));
    }
    std::optional<InformeLaboratorioModel> guardado() {
        return marco->raiz().buscar<InformeLaboratorioProvider>().obtenerPorEquipo(QStringLiteral("eq-1"));
    }

    std::unique_ptr<pruebas::MarcoPrueba> marco;
    pruebas::EscenaInformeLab escena;
    QTemporaryDir carpetaFotos;
};

TEST_F(InformeGeneralLaboratorio, PrimerGuardadoConIdsDeLaSolicitudYDosFotos) {
    InformeGeneralLaboratorioScreen* s = abrir({.guardarInforme = false});
    EXPECT_EQ(s->tituloMostrado(), QStringLiteral("Informe General LAB LAB-125.3"));
    ASSERT_NE(s->botonPdf(), nullptr);
    EXPECT_FALSE(s->botonPdf()->isEnabled());

    // The description is checked first, at its field: its card, closed until now, opens and the
    // page scrolls to the field, so that the error is seen.
    ASSERT_FALSE(s->tarjetas()[2]->abierta());
    s->botonGuardar()->click();
    procesarEventos();
    EXPECT_EQ(s->errorTrabajo(), QStringLiteral("Este campo es obligatorio"));
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);
    EXPECT_TRUE(s->tarjetas()[2]->abierta());
    EXPECT_TRUE(s->campoTrabajo()->isVisible());
    EXPECT_TRUE(s->campoTrabajo()->hasFocus());
    const QWidget* vista = s->findChild<QScrollArea*>(QStringLiteral("paginaInformeLaboratorio"))->viewport();
    const QRect campo(s->campoTrabajo()->mapTo(vista, QPoint(0, 0)), s->campoTrabajo()->size());
    EXPECT_TRUE(vista->rect().contains(campo)) << "el campo queda fuera de la vista";
    s->campoTrabajo()->setPlainText(QStringLiteral("  Ajuste de la celda  "));
    s->casilla(ril::kTiposServicio, QStringLiteral("Garantía"))->setChecked(true);
    s->casillaOtro(ril::kTiposServicio)->setChecked(true);
    ASSERT_FALSE(s->campoOtro(ril::kTiposServicio)->isHidden());
    s->campoOtro(ril::kTiposServicio)->setPlainText(QStringLiteral("calibración externa"));
    // An "other" ticked with its field left empty leaves nothing.
    s->casillaOtro(ril::kMagnitudes)->setChecked(true);
    s->casilla(ril::kMagnitudes, QStringLiteral("Pesaje"))->setChecked(true);

    // A file that is no image is reported and adds nothing.
    const QString texto = carpetaFotos.filePath(QStringLiteral("nota.jpg"));
    QFile nota(texto);
    ASSERT_TRUE(nota.open(QIODevice::WriteOnly));
    nota.write("no es una foto");
    nota.close();
    marco->plataforma.archivos->respuestas.push_back({texto});
    s->botonGaleria()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("No fue posible cargar la fotografía: El archivo no es una imagen legible."));
    EXPECT_TRUE(s->fotos().empty());

    // One photo is refused, two pass.
    agregarFoto(s, 10);
    EXPECT_EQ(marco->plataforma.archivos->llamadas.back().tipo, QStringLiteral("abrir"));
    s->botonGuardar()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Debe registrar mínimo 2 fotografías de evidencia."));
    EXPECT_FALSE(guardado().has_value());
    agregarFoto(s, 200);
    s->botonGuardar()->click();
    // While the save runs nothing of the form reacts.
    EXPECT_TRUE(s->guardando());
    EXPECT_FALSE(s->casilla(ril::kTiposServicio, QStringLiteral("Garantía"))->isEnabled());
    EXPECT_FALSE(s->botonGaleria()->isEnabled());
    EXPECT_FALSE(s->campoTrabajo()->isEnabled());
    EXPECT_EQ(mensaje(), QStringLiteral("Informe de laboratorio guardado correctamente."));
    EXPECT_FALSE(s->guardando());
    EXPECT_TRUE(s->campoTrabajo()->isEnabled());
    EXPECT_TRUE(s->botonPdf()->isEnabled());

    const std::optional<InformeLaboratorioModel> i = guardado();
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(i->empresaId, QStringLiteral("emp-1"));
    EXPECT_EQ(i->ubicacionId, QStringLiteral("ubi-1"));
    EXPECT_EQ(i->contactoId, QStringLiteral("con-1"));
    EXPECT_EQ(i->tecnicoId, QStringLiteral("tec-1"));
    EXPECT_EQ(i->consecutivo, QStringLiteral("LAB-125.3"));
    EXPECT_EQ(i->estado, QStringLiteral("En Proceso"));
    EXPECT_EQ(i->trabajoRealizado, QStringLiteral("Ajuste de la celda"));
    EXPECT_EQ(i->tipoServicio, QStringLiteral("Garantía\nOtro: calibración externa"));
    const Json contenido = *json::parsear(i->contenido);
    EXPECT_EQ(contenido["magnitudes"], "Pesaje");
    EXPECT_EQ(contenido["otraMagnitud"], "");
    EXPECT_EQ(contenido["estadoEquipo"], "Operativo");
    // The photos as picked: JPEGs at most 1920 wide.
    const Json fotos = *json::parsear(i->fotos);
    ASSERT_EQ(fotos.size(), 2u);
    const QImage primera = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(fotos[0].get<std::string>())), "JPEG");
    EXPECT_EQ(primera.size(), QSize(1920, 960));

    // A second save keeps the id; one photo fewer is refused again.
    s->eliminarFotografia(0);
    s->botonGuardar()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Debe registrar mínimo 2 fotografías de evidencia."));
    EXPECT_EQ(guardado()->id, i->id);
}

TEST_F(InformeGeneralLaboratorio, ElSelloYLaOtsSeVenComoLosCamposDeLaCasa) {
    const pruebas::TemaDeLaCasa tema;
    InformeGeneralLaboratorioScreen* s = abrir({});
    const pruebas::CampoDeLaCasa casa = pruebas::campoDeLaCasa();
    pruebas::quitarFoco();
    for (QLineEdit* campo : {s->campoSello(), s->campoOts()}) {
        ASSERT_NE(campo, nullptr);
        EXPECT_EQ(pruebas::contornoDe(campo), casa.contorno) << campo->objectName().toStdString();
        EXPECT_EQ(campo->height(), casa.alto) << campo->objectName().toStdString();
    }
}

TEST_F(InformeGeneralLaboratorio, UnInformeGuardadoVuelveASusCasillasYConservaLoDesconocido) {
    InformeGeneralLaboratorioScreen* s = abrir({.fotos = 2});
    // "Otro: calibración externa" ticks the box and fills its field; no orphan entry.
    EXPECT_TRUE(s->casilla(ril::kTiposServicio, QStringLiteral("Garantía"))->isChecked());
    EXPECT_TRUE(s->casillaOtro(ril::kTiposServicio)->isChecked());
    EXPECT_EQ(s->campoOtro(ril::kTiposServicio)->toPlainText(), QStringLiteral("calibración externa"));
    EXPECT_EQ(s->entradas(ril::kTiposServicio), (QStringList{QStringLiteral("Garantía"), QStringLiteral("Otro")}));
    EXPECT_EQ(s->tarjetas()[1]->resumen(), QStringLiteral("Garantía, Otro"));
    EXPECT_EQ(s->tarjetas()[6]->resumen(), QStringLiteral("2 seleccionada(s)"));
    EXPECT_EQ(s->fotos().size(), 2u);
    EXPECT_TRUE(s->botonPdf()->isEnabled());
    EXPECT_EQ(s->campoSello()->text(), QStringLiteral("S-0042"));

    // Unticking empties the field; ticking again shows it empty.
    s->casillaOtro(ril::kTiposServicio)->setChecked(false);
    EXPECT_TRUE(s->campoOtro(ril::kTiposServicio)->toPlainText().isEmpty());
    s->casillaOtro(ril::kTiposServicio)->setChecked(true);
    EXPECT_TRUE(s->campoOtro(ril::kTiposServicio)->toPlainText().isEmpty());
    s->botonGuardar()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Informe de laboratorio guardado correctamente."));
    const InformeLaboratorioModel i = *guardado();
    EXPECT_EQ(i.id, escena.informe->id);
    EXPECT_EQ(i.tipoServicio, QStringLiteral("Garantía"));
    const Json contenido = *json::parsear(i.contenido);
    EXPECT_EQ(contenido["campoFuturo"], "se conserva");
    EXPECT_EQ(contenido["recomendaciones"], "Nivelar el equipo antes de su uso\nEvitar golpear el equipo.");

    // The PDF of what was saved, in the preview under a sanitised name.
    s->botonPdf()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return marco->actual<VistaPreviaPdfScreen>() != nullptr; }, 30000));
    EXPECT_EQ(marco->actual<VistaPreviaPdfScreen>()->nombreArchivo(), QStringLiteral("Informe_Laboratorio_LAB-125.3.pdf"));
    EXPECT_TRUE(marco->actual<VistaPreviaPdfScreen>()->bytes().startsWith("%PDF-"));
}

// A request made on this device names no contact: the report is saved with the contact blank and
// its PDF prints "-" beside "Contacto".
TEST_F(InformeGeneralLaboratorio, UnaSolicitudSinContactoSeGuardaEImprime) {
    InformeGeneralLaboratorioScreen* s = abrir({.guardarInforme = false, .sinContacto = true});
    s->campoTrabajo()->setPlainText(QStringLiteral("Ajuste de la celda"));
    agregarFoto(s, 10);
    agregarFoto(s, 200);
    s->botonGuardar()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Informe de laboratorio guardado correctamente."));
    const std::optional<InformeLaboratorioModel> i = guardado();
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(i->contactoId, QString());
    EXPECT_EQ(i->empresaId, QStringLiteral("emp-1"));

    s->botonPdf()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return marco->actual<VistaPreviaPdfScreen>() != nullptr; }, 30000));
    const QString pagina = pruebas::textosPaginasPdf(marco->actual<VistaPreviaPdfScreen>()->bytes()).value(0);
    EXPECT_TRUE(pagina.contains(QStringLiteral("Contacto"))) << pagina.toStdString();
    EXPECT_FALSE(pagina.contains(QStringLiteral("3001234567"))) << "el teléfono de un contacto que la solicitud no nombra";
}

// Two forms of one item opened before either saved: the second save finds the report the first
// stored and replaces it under its id (before, it failed on the item's second report).
TEST_F(InformeGeneralLaboratorio, DosFormulariosDelMismoEquipoGuardanUnSoloInforme) {
    InformeGeneralLaboratorioScreen* debajo = abrir({.guardarInforme = false});
    auto* encima = new InformeGeneralLaboratorioScreen(escena.equipo);
    marco->navegador().apilar(encima);
    ASSERT_TRUE(QTest::qWaitFor([encima] { return !encima->cargando(); }, 20000));
    procesarEventos();
    for (auto [pantalla, texto] : {std::pair{encima, "Primera versión"}, std::pair{debajo, "Segunda versión"}}) {
        pantalla->campoTrabajo()->setPlainText(QString::fromUtf8(texto));
        agregarFoto(pantalla, 10);
        agregarFoto(pantalla, 200);
    }
    encima->guardar();
    EXPECT_EQ(mensaje(), QStringLiteral("Informe de laboratorio guardado correctamente."));
    const QString id = guardado()->id;
    marco->navegador().retroceder();
    procesarEventos();
    debajo->guardar();
    EXPECT_EQ(mensaje(), QStringLiteral("Informe de laboratorio guardado correctamente."));
    const std::vector<InformeLaboratorioModel> todos = InformeLaboratorioRepository(marco->db()).obtenerTodos();
    ASSERT_EQ(todos.size(), 1u);
    EXPECT_EQ(todos[0].id, id);
    EXPECT_EQ(todos[0].trabajoRealizado, QStringLiteral("Segunda versión"));
    // Saved again from the same form: still the one report.
    debajo->guardar();
    EXPECT_EQ(mensaje(), QStringLiteral("Informe de laboratorio guardado correctamente."));
    EXPECT_EQ(InformeLaboratorioRepository(marco->db()).obtenerTodos().size(), 1u);
}

// A save cut off before its write (the form closed under it) or refused by the store reports no
// success and stores nothing; saved again it stores the one report with its two photos, and a
// further save replaces it under the same id, the photos not doubled.
TEST_F(InformeGeneralLaboratorio, UnGuardadoCortadoOFallidoSeRepiteSinDuplicar) {
    InformeGeneralLaboratorioScreen* s = abrir({.guardarInforme = false});
    const auto llenar = [this](InformeGeneralLaboratorioScreen* p) {
        p->campoTrabajo()->setPlainText(QStringLiteral("Ajuste de la celda"));
        agregarFoto(p, 10);
        agregarFoto(p, 200);
    };
    llenar(s);
    // Cut off: the form goes before its save reaches the store.
    s->botonGuardar()->click();
    marco->navegador().retroceder();
    procesarEventos();
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);
    EXPECT_FALSE(guardado().has_value());

    s = new InformeGeneralLaboratorioScreen(escena.equipo);
    marco->navegador().apilar(s);
    ASSERT_TRUE(QTest::qWaitFor([s] { return !s->cargando(); }, 20000));
    procesarEventos();
    llenar(s);
    // Refused by the store: the error, and the PDF still waits for a first save.
    marco->db().ejecutar(QStringLiteral("CREATE TRIGGER prueba_sin_espacio BEFORE INSERT ON informes_laboratorio "
                                        "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    s->botonGuardar()->click();
    EXPECT_TRUE(mensaje().startsWith(QStringLiteral("Error al guardar el informe: ")));
    EXPECT_FALSE(guardado().has_value());
    EXPECT_FALSE(s->botonPdf()->isEnabled());
    marco->db().ejecutar(QStringLiteral("DROP TRIGGER prueba_sin_espacio"));

    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        s->botonGuardar()->click();
        EXPECT_EQ(mensaje(), QStringLiteral("Informe de laboratorio guardado correctamente."));
        const std::vector<InformeLaboratorioModel> todos = InformeLaboratorioRepository(marco->db()).obtenerTodos();
        ASSERT_EQ(todos.size(), 1u);
        const std::optional<Json> fotos = json::parsear(todos[0].fotos);
        ASSERT_TRUE(fotos && fotos->is_array());
        EXPECT_EQ(fotos->size(), 2u);
    }
    EXPECT_TRUE(s->botonPdf()->isEnabled());
}

// A save cut off after its write reports the error; the text and photos then corrected on the same
// form and saved again are what the one stored report holds.
TEST_F(InformeGeneralLaboratorio, UnGuardadoCortadoYCorregidoGuardaLoQueMuestraElFormulario) {
    InformeGeneralLaboratorioScreen* s = abrir({.guardarInforme = false});
    s->campoTrabajo()->setPlainText(QStringLiteral("Ajuste de la celda"));
    agregarFoto(s, 10);
    agregarFoto(s, 200);
    marco->db().establecerSondaEscritura([](const QString& tabla) {
        if (tabla == u"informes_laboratorio") throw Fallo(QStringLiteral("disco lleno"));
    });
    s->botonGuardar()->click();
    EXPECT_TRUE(mensaje().startsWith(QStringLiteral("Error al guardar el informe: ")));
    marco->db().establecerSondaEscritura({});

    s->campoTrabajo()->setPlainText(QStringLiteral("Cambio de la celda de carga"));
    s->eliminarFotografia(0);
    agregarFoto(s, 90);
    s->botonGuardar()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Informe de laboratorio guardado correctamente."));
    const std::vector<InformeLaboratorioModel> todos = InformeLaboratorioRepository(marco->db()).obtenerTodos();
    ASSERT_EQ(todos.size(), 1u);
    EXPECT_EQ(todos[0].trabajoRealizado, QStringLiteral("Cambio de la celda de carga"));
    Json fotos = Json::array();
    for (const QByteArray& foto : s->fotos()) fotos.push_back(json::utf8(QString::fromLatin1(foto.toBase64())));
    EXPECT_TRUE(json::parsear(todos[0].fotos) == fotos) << "the two photos the form shows, in its order";
}

}  // namespace
}  // namespace korvan
