/*
 * Seeds the test database with one visit's surroundings and returns the visit model without
 * storing it. It writes, in order, a company, a location under it, and a technician user with a
 * stored signature document. For each requested instrument it adds an intervened-equipment row
 * with optional photos. With at least two instruments it also adds two spare parts tied to the
 * second one. Every row refers to the fixed ids the returned visit uses, so tests can look them up
 * by those ids. Images are drawn in memory and encoded through codificarComo.
 */
#include "visita_prueba.h"

#include "fotos_prueba.h"

#include "database/app_database.h"
#include "models/empresa_model.h"
#include "models/ubicacion_model.h"
#include "models/usuario_documento_model.h"
#include "repositories/empresa_repository.h"
#include "repositories/equipo_intervenido_repository.h"
#include "repositories/evidencia_fotografica_repository.h"
#include "repositories/repuesto_utilizado_repository.h"
#include "repositories/ubicacion_repository.h"
#include "repositories/usuario_documento_repository.h"
#include "repositories/usuario_repository.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

namespace korvan::pruebas {

namespace {

// Encodes into an in-memory buffer; the quality 85 matters for lossy formats such as JPEG.
QByteArray codificarComo(const QImage& imagen, const char* formato) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagen.save(&buffer, formato, 85);
    return bytes;
}

}  // namespace

QByteArray firmaDePrueba() {
    // The transparent fill leaves the background at alpha zero, so the PNG carries only the
    // stroke.
    QImage imagen(320, 110, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // Three cubic segments run from x 8 to x 312, with every point inside the 320 by 110 canvas.
    QPainterPath trazo(QPointF(8, 80));
    trazo.cubicTo(40, 10, 70, 100, 110, 40);
    trazo.cubicTo(140, 0, 170, 95, 210, 55);
    trazo.cubicTo(240, 25, 270, 70, 312, 30);
    p.drawPath(trazo);
    // The painter must end before encoding so every stroke is in the image.
    p.end();
    return codificarComo(imagen, "PNG");
}

ServicioTecnicoModel sembrarVisitaDePrueba(AppDatabase& db, OpcionesVisitaPrueba opciones) {
    EmpresaRepository(db).guardarOActualizarDesdeApi(
        {.id = QStringLiteral("emp-1"), .nombre = QStringLiteral("Básculas del Café Ltda."), .nit = QStringLiteral("900.123.456-7")});
    UbicacionModel sede;
    sede.id = QStringLiteral("ubi-1");
    sede.empresaId = QStringLiteral("emp-1");
    sede.nombre = QStringLiteral("Planta Norte");
    sede.direccion = QStringLiteral("Calle 10 # 4-20");
    sede.ciudad = QStringLiteral("Medellín");
    UbicacionRepository(db).guardarOActualizarDesdeApi(sede);
    UserModel tecnico;
    tecnico.id = QStringLiteral("tec-1");
    tecnico.nombre = QStringLiteral("Andrés Gómez");
    tecnico.usuario = QStringLiteral("agomez");
    tecnico.rol = UserRole::tecnico;
    tecnico.cargo = QStringLiteral("Técnico de calibración");
    UsuarioRepository(db).guardarOActualizarUsuario(tecnico);
    UsuarioDocumentoRepository(db).guardarDocumento({.usuarioId = QStringLiteral("tec-1"),
                                                     .tipoDocumento = TipoDocumentoUsuario::firma,
                                                     .nombreArchivo = QStringLiteral("firma.png"),
                                                     .mimeType = QStringLiteral("image/png"),
                                                     .contenido = firmaDePrueba(),
                                                     .fechaActualizacion = FechaHora::local(2025, 3, 1)});

    // Instruments cycle through these rows: instrument i uses row i % 3, so with four instruments
    // ei-4 repeats cat-2. The third row has no make and a magnitude made only of spaces.
    const struct {
        const char* equipoId;
        const char* nombre;
        const char* marca;
        const char* magnitud;
    } equipos[] = {{"cat-2", "Balanza analítica", "Ohaus", "Masa"},
                   {"cat-1", "Báscula de piso", "Toledo", "Masa / Fuerza"},
                   {"cat-9", "Termómetro digital", nullptr, "   "}};
    EquipoIntervenidoRepository intervenidos(db);
    EvidenciaFotograficaRepository evidencias(db);
    for (int i = 0; i < opciones.equipos; ++i) {
        const auto& datos = equipos[i % 3];
        EquipoIntervenidoModel e;
        e.id = QStringLiteral("ei-%1").arg(i + 1);
        e.intervencionId = QStringLiteral("srv-1");
        e.fechaIntervencion = FechaHora::local(2025, 3, 14, 10, 0);
        e.tipoIntervencion = QStringLiteral("Calibración");
        e.equipoId = QString::fromLatin1(datos.equipoId);
        e.nombre = QString::fromUtf8(datos.nombre);
        // A null make leaves the model's make unset rather than set to an empty string.
        if (datos.marca) e.marca = QString::fromUtf8(datos.marca);
        e.modelo = QStringLiteral("M-%1").arg(i + 1);
        // The index is appended after "SN-00", so i + 1 = 12 gives SN-0012.
        e.serial = QStringLiteral("SN-00%1").arg(i + 1);
        e.capacidad = QStringLiteral("0 - 30 kg");
        e.ubicacion = QStringLiteral("Laboratorio");
        // Seals count up from the loop index: S-4410, S-4411, S-4412.
        e.selloServicio = QStringLiteral("S-%1").arg(4410 + i);
        e.magnitudVariable = QString::fromUtf8(datos.magnitud);
        e.tipoServicioRealizado = QStringLiteral("Calibración, Mantenimiento preventivo");
        e.trabajoRealizado = QStringLiteral("Limpieza general, verificación de nivelación y ajuste de linealidad.");
        e.estadoEquipo = QStringLiteral("Operativo");
        e.observaciones = QStringLiteral("Se recomienda no exceder la capacidad.");
        e.recomendaciones = QStringLiteral("Calibrar de nuevo en 12 meses.");
        intervenidos.guardarEquipo(e);
        std::vector<EvidenciaFotograficaModel> fotos;
        for (int f = 0; f < opciones.fotosPorEquipo; ++f) {
            // Only the last photo of an instrument is replaced with non-image bytes, and only when
            // ultimaIlegible is set; with zero photos the loop does not run.
            const bool ilegible = opciones.ultimaIlegible && f + 1 == opciones.fotosPorEquipo;
            QImage foto = fotoConRuido(640, 480);
            // A band across the top, with the hue stepping 70 degrees per photo (0, 70, 140, ...),
            // makes each photo visibly distinct; the temporary painter ends with the statement.
            QPainter(&foto).fillRect(0, 0, 640, 60, QColor::fromHsv((f * 70) % 360, 160, 220));
            fotos.push_back({.foto = ilegible ? QByteArray("no es una foto") : codificarComo(foto, "JPEG"),
                             .fecha = FechaHora::local(2025, 3, 14, 10, f)});
        }
        // Instruments without photos skip the call entirely.
        if (!fotos.empty()) evidencias.sincronizarPorEquipoIntervenido(*e.id, fotos, QStringLiteral("srv-1"));
    }
    // The parts belong to ei-2, which exists only when two or more instruments are seeded.
    if (opciones.equipos >= 2) {
        RepuestoUtilizadoRepository repuestos(db);
        for (const auto& [nombre, cantidad] : {std::pair{"Celda de carga", 1.5}, std::pair{"Tornillo M4", 3.0}}) {
            RepuestoUtilizadoModel r;
            r.intervencionId = QStringLiteral("srv-1");
            r.equipoId = QStringLiteral("ei-2");
            // The inventory id takes the first three letters of the name, giving inv-Cel and
            // inv-Tor.
            r.inventarioId = QStringLiteral("inv-") + QString::fromLatin1(nombre).left(3);
            r.nombre = QString::fromUtf8(nombre);
            r.unidad = QStringLiteral("und");
            r.cantidad = cantidad;
            repuestos.guardarRepuesto(r);
        }
    }

    // The visit is only built here, never saved; its equipment list names catalogue ids, not the
    // intervened-equipment rows.
    ServicioTecnicoModel servicio;
    servicio.id = QStringLiteral("srv-1");
    servicio.consecutivo = QStringLiteral("SRV-2025-0142");
    servicio.empresaId = QStringLiteral("emp-1");
    servicio.ubicacionId = QStringLiteral("ubi-1");
    servicio.tecnicoId = QStringLiteral("tec-1");
    servicio.fecha = FechaHora::local(2025, 3, 14, 9, 30);
    servicio.ots = QStringLiteral("OTS-7781");
    servicio.equiposIds = {QStringLiteral("cat-1"), QStringLiteral("cat-2")};
    servicio.nombreQuienFirma = QStringLiteral("María José Peña");
    servicio.cargoQuienFirma = QStringLiteral("Jefe de planta");
    servicio.firmaQuienRecibe = firmaDePrueba();
    return servicio;
}

}  // namespace korvan::pruebas
