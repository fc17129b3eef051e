// The report form's serial lookup over a catalogue of 20,000 instruments: one keystroke in the
// "Serial *" field of a card, typing "sn-1" letter by letter and erasing it again, measured from
// the key event to the card painted with every match (one letter matches the whole catalogue),
// beside the same lower-case substring test over plain arrays of the serials and internal serials
// (lower-cased once), collecting the matches' positions. Reports per keystroke `lista_ms` (the
// form), `base_ms`, `razon` and `coincidencias` (matches on average). Goal: well under 50 ms.

#include "soporte_bench.h"

#include "database/app_database.h"
#include "marco_prueba.h"
#include "providers/servicio_tecnico_provider.h"
#include "repositories/servicio_tecnico_repository.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/informes/tarjeta_equipo_informe.h"
#include "utils/diagnostico.h"

#include <QLineEdit>

#include <vector>

using namespace korvan;
using namespace korvan::bench;

namespace informe_general_bench {

constexpr int kCatalogo = 20000;
const QString kSerial = QStringLiteral("sn-1");

QString serialDe(int i) { return QStringLiteral("SN-%1-%2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 7 == 0 ? QStringLiteral("AB") : QStringLiteral("X")); }
QString internoDe(int i) { return i % 3 == 0 ? QStringLiteral("No aplica") : QStringLiteral("LX-%1").arg(i); }

struct Formulario {
    Formulario() : marco({}, {1100, 900}) {
        diagnostico::establecerSalida([](const QString&) {});
        AppDatabase& db = marco.db();
        db.transaccion([&] {
            for (int i = 0; i < kCatalogo; ++i) {
                db.ejecutar(QStringLiteral("INSERT INTO equipos (id, empresa_id, ubicacion_id, codigo_interno, serial, serial_interno, nombre,"
                                           " tipo, marca, modelo, estado) VALUES (?, ?, 'u', ?, ?, ?, ?, 'Balanza', 'Ohaus', 'PX', 'Activo')"),
                            {QString::number(i), QStringLiteral("e%1").arg(i % 400), QStringLiteral("EQ-%1").arg(i), serialDe(i), internoDe(i),
                             QStringLiteral("Balanza %1").arg(i)});
            }
        });
        ServicioTecnicoModel s{.id = QStringLiteral("s1"), .consecutivo = QStringLiteral("SRV-1"), .tecnicoId = QStringLiteral("t-1"),
                               .fecha = FechaHora::local(2026, 3, 5, 8)};
        ServicioTecnicoRepository(db).guardarOActualizarDesdeApi(s);
        pantalla = new InformeGeneralScreen(s);
        marco.navegador().apilar(pantalla);
        while (pantalla->estado().fase() == EstadoInformeGeneral::Fase::cargando) QCoreApplication::processEvents();
        dibujar(marco.ventana());
        campo = pantalla->tarjeta(0)->campo(QStringLiteral("Serial *"));
        campo->setFocus();
    }
    void tecla(const QString& letra) {
        teclear(campo, letra);
        dibujar(marco.ventana());
    }
    std::size_t coincidencias() const { return pantalla->estado().valores().bloques[0].sugerencias.size(); }

    pruebas::MarcoPrueba marco;
    InformeGeneralScreen* pantalla = nullptr;
    QLineEdit* campo = nullptr;
};

struct Base {
    Base() {
        for (int i = 0; i < kCatalogo; ++i) {
            seriales.push_back(serialDe(i).toLower());
            internos.push_back(internoDe(i).toLower());
        }
    }
    void buscar(const QString& texto) {
        const QString consulta = texto.trimmed().toLower();
        posiciones.clear();
        if (consulta.isEmpty()) return;
        for (std::size_t i = 0; i < seriales.size(); ++i) {
            if (seriales[i].contains(consulta) || internos[i].contains(consulta)) posiciones.push_back(i);
        }
    }
    std::vector<QString> seriales, internos;
    std::vector<std::size_t> posiciones;
};

void BM_InformeSerialTecla(benchmark::State& estado) {
    asegurarAplicacion();
    Formulario formulario;
    Base base;
    // The first keystroke builds the catalogue's index; the ones measured come after it.
    formulario.tecla(QStringLiteral("x"));
    formulario.tecla({});
    double lista = 0, plano = 0, coincidencias = 0;
    int paso = 0;
    for (auto _ : estado) {
        const Pulsacion p = pulsacion(kSerial, paso++);
        medir(
            estado, lista, plano, [&] { formulario.tecla(p.letra); }, [&] { base.buscar(p.despues); });
        coincidencias += static_cast<double>(formulario.coincidencias());
    }
    informar(estado, lista, plano);
    estado.counters["coincidencias"] = coincidencias / static_cast<double>(estado.iterations());
    diagnostico::restablecer();
}

BENCHMARK(BM_InformeSerialTecla)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace informe_general_bench
