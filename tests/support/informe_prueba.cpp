/*
 * Seeds a technical service with the records its report shows, and writes test photo files.
 * sembrarInformeDePrueba stores a company, site, contact, a catalogue equipment and three
 * inventory parts held by technician "t-1". It logs that technician in, stores the service, and
 * loads it through the service provider. The result is the service the provider selected.
 * fotosEnCarpeta writes numbered JPEGs into a folder, for tests that pick photos from disk.
 */
#include "informe_prueba.h"

#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "database/tablas/contactos.h"
#include "database/tablas/equipos.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "models/empresa_model.h"
#include "models/ubicacion_model.h"
#include "providers/servicio_tecnico_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "repositories/ubicacion_repository.h"

#include <QDir>
#include <QImage>
#include <QPainter>

namespace korvan::pruebas {

ServicioTecnicoModel sembrarInformeDePrueba(MarcoPrueba& marco) {
    AppDatabase& db = marco.db();
    // Company, site and service go through the repositories' API-save path; contact, equipment and
    // the technician's stock go in as raw SQL.
    EmpresaRepository(db).guardarOActualizarDesdeApi(
        {.id = QStringLiteral("emp-1"), .nombre = QStringLiteral("Básculas del Café Ltda."), .nit = QStringLiteral("900.123.456-7")});
    UbicacionModel sede;
    sede.id = QStringLiteral("ubi-1");
    sede.empresaId = QStringLiteral("emp-1");
    sede.nombre = QStringLiteral("Planta Chinchiná");
    sede.direccion = QStringLiteral("Km 2 vía Manizales");
    sede.ciudad = QStringLiteral("Chinchiná");
    sede.departamento = QStringLiteral("Caldas");
    UbicacionRepository(db).guardarOActualizarDesdeApi(sede);
    db.ejecutar(QStringLiteral("INSERT INTO contactos (id, ubicacion_id, tipo, nombre, cargo, telefono, correo) VALUES "
                               "('con-1', 'ubi-1', 'quien_recibe', 'María José Peña', 'Jefe de planta', '3104445566', "
                               "'mjpena@cafe.co')"));
    // The equipment names company "emp-9" and site "ubi-9", not the service's company and site.
    db.ejecutar(QStringLiteral("INSERT INTO equipos (id, empresa_id, ubicacion_id, codigo_interno, serial, serial_interno, nombre, tipo,"
                               " marca, modelo, estado) VALUES ('cat-7', 'emp-9', 'ubi-9', 'EQ-7', 'AB12-XZ', 'No aplica', "
                               "'Balanza de piso', 'Balanza', 'Mettler', 'PBA220', 'Activo')"));
    agregarParteInventario(db, {QStringLiteral("inv-1"), QStringLiteral("CEL-01"), QStringLiteral("Celda de carga"), QStringLiteral("Pesaje"), 10});
    agregarParteInventario(db, {QStringLiteral("inv-2"), QStringLiteral("CAB-02"), QStringLiteral("Cable blindado"), QStringLiteral("Eléctricos"), 10});
    agregarParteInventario(db, {QStringLiteral("inv-3"), QStringLiteral("FUS-03"), QStringLiteral("Fusible 2A"), QStringLiteral("Eléctricos"), 10});
    // One stock row per part, with id "t-1_" plus the part id, e.g. "t-1_inv-1". The amounts 1.9,
    // 0 and 3 give a fractional, an empty and a whole stock.
    for (const auto& [parte, cantidad] : {std::pair{"inv-1", 1.9}, std::pair{"inv-2", 0.0}, std::pair{"inv-3", 3.0}}) {
        db.ejecutar(QStringLiteral("INSERT INTO inventarios_tecnicos (id, inventario_id, tecnico_id, cantidad, fecha_asignacion) "
                                   "VALUES (?, ?, 't-1', ?, 0)"),
                    {QStringLiteral("t-1_") + QString::fromLatin1(parte), QString::fromLatin1(parte), cantidad});
    }
    // Logs in as "t-1", the technician holding the stock above and assigned to the service.
    marco.iniciarSesion(usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1"), QStringLiteral("Andrés Gómez"), QStringLiteral("Técnico")));

    ServicioTecnicoModel s{.id = QStringLiteral("s1"),
                           .consecutivo = QStringLiteral("SRV-0142"),
                           .empresaId = QStringLiteral("emp-1"),
                           .ubicacionId = QStringLiteral("ubi-1"),
                           .contactoId = QStringLiteral("con-1"),
                           .quienRecibeId = QStringLiteral("con-1"),
                           .tecnicoId = QStringLiteral("t-1"),
                           .fecha = FechaHora::local(2026, 3, 5, 8, 0),
                           .fechaInicio = FechaHora::local(2026, 3, 5, 8, 40),
                           .tipoServicio = QStringLiteral("Mantenimiento preventivo"),
                           .estado = QStringLiteral("En proceso"),
                           .equiposProgramados = {Json{{"tipo", "Balanza"}, {"cantidad", 2}}}};
    ServicioTecnicoRepository(db).guardarOActualizarDesdeApi(s);
    // The provider comes from the frame's root. Its load is run to completion with runSync before
    // the service is selected.
    auto& servicios = marco.raiz().buscar<ServicioTecnicoProvider>();
    runSync(servicios.cargarServicios());
    servicios.seleccionarServicio(s);
    // Returns the provider's selected service as loaded, not the model built above; this assumes
    // the selection succeeded.
    return *servicios.servicioSeleccionado();
}

// Photo i (from 0) gets colour i mod 5, repeating after five, and an ellipse 20 px wider per
// index, e.g. i = 2 gives radii 160 and 90. Files are named prefix plus 1..n, e.g. prefix "f"
// gives "f1.jpg".
QStringList fotosEnCarpeta(const QString& carpeta, int n, const QString& prefijo) {
    QStringList rutas;
    const QColor colores[] = {QColor(0x1565C0), QColor(0x2E7D32), QColor(0xEF6C00), QColor(0x6A1B9A), QColor(0xC62828)};
    for (int i = 0; i < n; ++i) {
        QImage imagen(640, 480, QImage::Format_RGB32);
        imagen.fill(colores[i % 5]);
        QPainter p(&imagen);
        p.setPen(QPen(Qt::white, 12));
        p.drawEllipse(QPoint(320, 240), 120 + 20 * i, 90);
        // Painting ends before the save, so the ellipse is in the file.
        p.end();
        const QString ruta = QDir(carpeta).filePath(prefijo + QString::number(i + 1) + QStringLiteral(".jpg"));
        imagen.save(ruta, "JPEG", 85);
        rutas << ruta;
    }
    return rutas;
}

}  // namespace korvan::pruebas
