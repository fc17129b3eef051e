/*
 * Seeds a laboratory-report scene and makes the JPEG photos it stores. sembrarInformeLaboratorio
 * first reuses the visit seeding for company, site and technician with signature. It then stores a
 * contact, an admission request and, when asked, a report for an item it fills but does not store.
 * The options decide which ids stay blank and what the photo list holds. The scene returns the
 * models as built, so tests can compare them with what the code reads back.
 */
#include "informe_laboratorio_prueba.h"

#include "fotos_prueba.h"
#include "visita_prueba.h"

#include "database/app_database.h"
#include "repositories/contacto_repository.h"
#include "repositories/informe_laboratorio_repository.h"
#include "repositories/solicitud_ingreso_repository.h"
#include "utils/json.h"

#include <QBuffer>
#include <QPainter>

namespace korvan::pruebas {

// Paints a band over the top eighth of the noisy photo in the hue of `tono` (e.g. 640x480 gives a
// 640x60 band), so different tones give visibly different photos.
QByteArray fotoLaboratorioDePrueba(int ancho, int alto, int tono) {
    QImage foto = fotoConRuido(ancho, alto);
    // The temporary painter is destroyed at the semicolon, so painting ends before the image is
    // saved.
    QPainter(&foto).fillRect(0, 0, ancho, alto / 8, QColor::fromHsv(tono % 360, 160, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    foto.save(&buffer, "JPEG", 85);
    return bytes;
}

EscenaInformeLab sembrarInformeLaboratorio(AppDatabase& db, OpcionesInformeLab opciones) {
    // The company, site and technician with his signature of the visit of the service sheet's tests.
    (void)sembrarVisitaDePrueba(db, {.equipos = 0});
    ContactoModel contacto;
    contacto.id = QStringLiteral("con-1");
    contacto.ubicacionId = QStringLiteral("ubi-1");
    contacto.nombre = QStringLiteral("María José Peña");
    contacto.cargo = QStringLiteral("Jefe de planta");
    contacto.telefono = QStringLiteral("3001234567");
    contacto.correo = QStringLiteral("mjpena@cafe.example");
    // Stored through the API-save path under site "ubi-1", which the visit seeding created.
    ContactoRepository(db).guardarOActualizarDesdeApi(contacto);

    EscenaInformeLab e;
    e.solicitud.id = QStringLiteral("sol-1");
    e.solicitud.consecutivo = QStringLiteral("LAB-125");
    e.solicitud.empresaId = QStringLiteral("emp-1");
    e.solicitud.ubicacionId = QStringLiteral("ubi-1");
    // With sinContacto the request's contactoId keeps its default.
    if (!opciones.sinContacto) e.solicitud.contactoId = QStringLiteral("con-1");
    e.solicitud.solicitadoPorId = QStringLiteral("u-1");
    e.solicitud.tipoSolicitud = QStringLiteral("INDIVIDUAL");
    e.solicitud.estado = QStringLiteral("SOLICITADA");
    SolicitudIngresoRepository(db).insertar(e.solicitud);

    EquipoEnServicioModel& q = e.equipo;
    q.id = QStringLiteral("eq-1");
    q.solicitudId = QStringLiteral("sol-1");
    // Without idsPropios these keep their defaults, so readers must take the request's ids
    // instead.
    if (opciones.idsPropios) {
        q.empresaId = QStringLiteral("emp-1");
        q.ubicacionId = QStringLiteral("ubi-1");
        q.contactoId = QStringLiteral("con-1");
    }
    q.consecutivo = QStringLiteral("LAB-125.3");
    q.fechaIngreso = FechaHora::local(2025, 3, 7, 14, 5);
    q.tecnicoId = QStringLiteral("tec-1");
    q.estado = QStringLiteral("En intervención");
    q.tipoEquipo = QStringLiteral("Balanza analítica");
    q.marca = QStringLiteral("Ohaus");
    q.modelo = QStringLiteral("PX224");
    q.serial = QStringLiteral("SN-8841-22");
    q.serialInterno = QStringLiteral("INT-004");
    q.intervaloMedicion = QStringLiteral("0 - 220 g");
    q.ubicacionEquipo = QStringLiteral("Laboratorio de calidad");
    q.servicioRequerido = QStringLiteral("Mantenimiento y calibración");
    q.nombreRecibeCliente = QStringLiteral("María José Peña");
    q.cargoRecibeCliente = QStringLiteral("Jefe de planta");
    // The client signature is the test signature as base64 text.
    q.firmaRecibeCliente = QString::fromLatin1(firmaDePrueba().toBase64());

    if (opciones.guardarInforme) {
        InformeLaboratorioModel i;
        // A fixed id, so every run stores the same report.
        i.id = QStringLiteral("1741353900000000");
        i.equipoEnServicioId = QStringLiteral("eq-1");
        i.solicitudId = QStringLiteral("sol-1");
        i.empresaId = QStringLiteral("emp-1");
        i.ubicacionId = QStringLiteral("ubi-1");
        i.contactoId = QStringLiteral("con-1");
        i.tecnicoId = QStringLiteral("tec-1");
        // Consecutive and date are copied from the item so report and item agree.
        i.consecutivo = q.consecutivo;
        i.fecha = q.fechaIngreso;
        i.tipoServicio = QStringLiteral("Garantía\nOtro: calibración externa");
        i.trabajoRealizado = QStringLiteral("Limpieza, ajuste de la celda y prueba con pesas patrón.");
        i.diagnostico = QStringLiteral("Celda de carga descalibrada.");
        i.recomendaciones = QStringLiteral("Nivelar el equipo antes de su uso\nEvitar golpear el equipo.");
        i.observaciones = QStringLiteral("Se entrega operativa.");
        Json fotos = Json::array();
        // Photo f gets tone f*70, e.g. 0, 70 and 140 for three photos, each stored as a base64
        // string in the JSON array.
        for (int f = 0; f < opciones.fotos; ++f) fotos.push_back(fotoLaboratorioDePrueba(640, 480, f * 70).toBase64().toStdString());
        // The broken element always comes after the valid photos.
        if (opciones.fotoRota) fotos.push_back("no es base64 ni imagen!");
        i.fotos = json::texto(fotos);
        // Besides the fields the form fills, the content carries the extra key "campoFuturo".
        i.contenido = json::texto(Json{{"magnitudes", "Pesaje\nTemperatura"},
                                       {"tiposServicio", "Garantía\nOtro: calibración externa"},
                                       {"actividades", "Limpieza general\nPrueba operativa"},
                                       {"recomendaciones", "Nivelar el equipo antes de su uso\nEvitar golpear el equipo."},
                                       {"otroTipo", "calibración externa"},
                                       {"repuestos", "Celda de carga x1"},
                                       {"sello", "S-0042"},
                                       {"estadoEquipo", "Operativo"},
                                       {"campoFuturo", "se conserva"}});
        InformeLaboratorioRepository(db).guardar(i);
        // Without guardarInforme the scene's report stays empty.
        e.informe = i;
    }
    return e;
}

}  // namespace korvan::pruebas
