// One keystroke in a weighing certificate form with 15 filled repeatability rows: typing "100.25"
// into the last filled row's indication and erasing it again, measured from the key event to the
// window repainted with the calculated cells and the summary brought up to date, beside the
// calculation alone (`MotorCertificados::calcular` on the same values, the work no form can skip).
// Reports per keystroke `lista_ms` (the form), `base_ms` and `razon`. Goal: under 16 ms.

#include "soporte_bench.h"

#include "certificados/motor_certificados.h"
#include "certificados/plantillas_certificado.h"
#include "marco_prueba.h"
#include "navegador.h"
#include "screens/certificados/certificado_form_screen.h"
#include "utils/diagnostico.h"

#include <QLineEdit>
#include <QPushButton>

using namespace korvan;
using namespace korvan::bench;

namespace certificado_form_bench {

constexpr int kFilasLlenas = 15;
const QString kTexto = QStringLiteral("100.25");

struct FormularioPesaje {
    FormularioPesaje() : marco({}, {1100, 900}) {
        diagnostico::establecerSalida([](const QString&) {});
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::directorServicios));
        const PlantillaCertificado& p = *PlantillasCertificado::porCodigo(u"pesaje_2026");
        CertificadoOrigen origen;
        origen.origenTipo = QStringLiteral("equipo");
        origen.origenId = QStringLiteral("balanza-1");
        pantalla = new CertificadoFormScreen(p, origen);
        marco.navegador().apilar(pantalla);
        dibujar(marco.ventana());
        const auto escribir = [this](const QString& nombre, const QString& texto) {
            if (auto* c = pantalla->findChild<QLineEdit*>(nombre)) c->setText(texto);
        };
        escribir(QStringLiteral("general-resolucion"), QStringLiteral("0.01"));
        escribir(QStringLiteral("general-carga_repetibilidad"), QStringLiteral("100"));
        escribir(QStringLiteral("general-emp"), QStringLiteral("0.5"));
        for (int i = 5; i < kFilasLlenas; ++i) pantalla->findChild<QPushButton*>(QStringLiteral("agregarFila_repetibilidad"))->click();
        for (int i = 0; i < kFilasLlenas; ++i) {
            escribir(QStringLiteral("repetibilidad-%1-indicacion-0").arg(i), QStringLiteral("100.%1").arg(i));
        }
        dibujar(marco.ventana());
        campo = pantalla->findChild<QLineEdit*>(QStringLiteral("repetibilidad-%1-indicacion-0").arg(kFilasLlenas - 1));
        campo->setFocus();
        campo->clear();
        dibujar(marco.ventana());
    }
    void tecla(const QString& letra) {
        teclear(campo, letra);
        dibujar(marco.ventana());
    }

    pruebas::MarcoPrueba marco;
    CertificadoFormScreen* pantalla = nullptr;
    QLineEdit* campo = nullptr;
};

void BM_CertificadoTecla(benchmark::State& estado) {
    asegurarAplicacion();
    FormularioPesaje formulario;
    const PlantillaCertificado& p = formulario.pantalla->plantilla();
    double lista = 0, plano = 0;
    int paso = 0;
    for (auto _ : estado) {
        const Pulsacion pulso = pulsacion(kTexto, paso++);
        medir(
            estado, lista, plano, [&] { formulario.tecla(pulso.letra); },
            [&] {
                const ResultadoCertificado r = MotorCertificados::calcular(p, formulario.pantalla->general(), formulario.pantalla->filas());
                benchmark::DoNotOptimize(r.numero);
            });
    }
    informar(estado, lista, plano);
    diagnostico::restablecer();
}

BENCHMARK(BM_CertificadoTecla)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(48);

}  // namespace certificado_form_bench
