/*
 * Builds the PDF service sheet of one service. `generar` reads on the event loop everything the
 * sheet prints into a shared `DatosHoja`: logo, client company, location, technician and their
 * signature, handled instruments, parts used and photo bytes. While reading photos it gives the
 * loop a turn now and then, and it sorts the instruments by the visit's list. It then hands the
 * data to the thread pool, where `construirHoja` lays out the header, the service table, one block
 * per instrument and the two signatures on letter pages and serializes them. Start, sizes, timings
 * and omitted images go to the diagnostics log.
 */
#include "informes/hoja_servicio_pdf_service.h"

#include "ajustes.h"
#include "database/app_database.h"
#include "models/empresa_model.h"
#include "models/equipo_intervenido_model.h"
#include "models/evidencia_fotografica_model.h"
#include "models/repuesto_utilizado_model.h"
#include "models/ubicacion_model.h"
#include "models/user_model.h"
#include "pdf/documento_pdf.h"
#include "pdf/maquetacion_pdf.h"
#include "informes/piezas_hoja_pdf.h"
#include "providers/user_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/equipo_intervenido_repository.h"
#include "repositories/evidencia_fotografica_repository.h"
#include "repositories/repuesto_utilizado_repository.h"
#include "repositories/ubicacion_repository.h"
#include "repositories/usuario_documento_repository.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/json.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"

#include <QElapsedTimer>
#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <chrono>

#include <algorithm>
#include <map>

namespace korvan {

namespace {

// Prefix of every diagnostic line this file writes, so the sheet's entries can be found together.
const QString kEtiquetaHoja = QStringLiteral("HOJA DE SERVICIO PDF: ");
// Once photo reads have held the event loop this long, `generar` yields before the next read.
constexpr std::chrono::milliseconds kTurnoLectura{20};

// Everything the sheet prints, gathered on the event loop and handed to the thread pool.
struct DatosHoja {
    ServicioTecnicoModel servicio;
    QByteArray logo;
    std::optional<EmpresaModel> empresa;
    std::optional<UbicacionModel> ubicacion;
    std::optional<UserModel> tecnico;
    QByteArray firmaTecnico;
    std::vector<EquipoIntervenidoModel> equipos;  // in print order
    std::vector<RepuestoUtilizadoModel> repuestos;
    std::map<QString, std::vector<QByteArray>> fotos;  // by handled instrument id
    // The issuing company's legal name and tax id for the page header, and the contact text
    // printed in every footer; all three are read from the settings.
    QString razonSocial;
    QString nit;
    QString contacto;
};

// The text of a value cell: "-" for a missing or empty value.
QString valorHoja(const std::optional<QString>& valor) { return valor && !valor->isEmpty() ? *valor : QStringLiteral("-"); }

// A table value cell, printing "-" when the value is absent or empty.
pdf::CeldaTabla celdaValor(const std::optional<QString>& valor) { return hoja_pdf::celdaValor(valorHoja(valor)); }

// A boxed text block with the same "-" rule for absent or empty text.
pdf::PBloque cajaTexto(const std::optional<QString>& valor) { return hoja_pdf::cajaTexto(valorHoja(valor)); }

// The headings, each kept on the page where what it heads starts.
pdf::PBloque subtitulo(const QString& texto) {
    // Size 10, bold, orange; kept with the next block so a heading never ends a page alone.
    return pdf::unidoAlSiguiente(pdf::texto(texto, {.tamano = 10, .negrita = true, .color = hoja_pdf::kNaranja}));
}

// Centred white bold text in an orange box, also kept with the next block.
pdf::PBloque banner(const QString& texto) {
    return pdf::unidoAlSiguiente(
        pdf::caja(pdf::texto(texto, {.tamano = 10, .negrita = true, .color = pdf::kBlanco, .alineacion = pdf::Alineacion::centro}),
                  {.relleno = pdf::Relleno::simetrico(10, 6), .fondo = hoja_pdf::kNaranja}));
}

// Section title: like `subtitulo` but size 12.
pdf::PBloque tituloSeccion(const QString& texto) {
    return pdf::unidoAlSiguiente(pdf::texto(texto, {.tamano = 12, .negrita = true, .color = hoja_pdf::kNaranja}));
}

// Title, value, title, value in the proportion 1 : 2 : 1 : 2.
pdf::PBloque tablaDatos(const std::vector<std::pair<QString, std::optional<QString>>>& pares) {
    // Each value is turned into its printed text (or "-") before `hoja_pdf::tablaPares` lays the
    // pairs out.
    std::vector<std::pair<QString, QString>> textos;
    for (const auto& [titulo, valor] : pares) textos.emplace_back(titulo, valorHoja(valor));
    return hoja_pdf::tablaPares(textos);
}

// A table whose first row holds the title cells, marked as its single header row. `pesos` are
// relative widths: {4, 1} gives the first column four fifths of the width and the second one
// fifth.
pdf::PBloque tablaTitulada(std::vector<double> pesos, const QStringList& titulos,
                           const std::vector<std::vector<std::optional<QString>>>& filas) {
    std::vector<std::vector<pdf::CeldaTabla>> celdas;
    std::vector<pdf::CeldaTabla> cabecera;
    for (const QString& t : titulos) cabecera.push_back(hoja_pdf::celdaTitulo(t));
    celdas.push_back(std::move(cabecera));
    for (const auto& fila : filas) {
        std::vector<pdf::CeldaTabla> valores;
        for (const auto& v : fila) valores.push_back(celdaValor(v));
        celdas.push_back(std::move(valores));
    }
    return pdf::tabla({.pesos = std::move(pesos), .bordes = hoja_pdf::kTrazo, .filasEncabezado = 1}, std::move(celdas));
}

// The page header with the sheet's title, the issuer's name and tax id, and a bordered code box.
pdf::PBloque encabezadoHoja(const std::optional<pdf::Imagen>& logo, const DatosHoja& d) {
    const auto centrado = [](const QString& t, double tamano) {
        // Bold only above size 6, so the code line at 8 is bold and the version line at 5 is not.
        return pdf::texto(t, {.tamano = tamano, .negrita = tamano > 6, .color = hoja_pdf::kAzul, .alineacion = pdf::Alineacion::centro});
    };
    const pdf::PBloque codigo = pdf::caja(
        pdf::columna({centrado(QStringLiteral("LX-ST-FO-06"), 8), pdf::espacio(2), centrado(QStringLiteral("Versión 2"), 5)}),
        {.relleno = pdf::Relleno::simetrico(8, 4), .bordes = pdf::Bordes::todos({0.8, hoja_pdf::kNaranja}), .radio = 4, .ajustada = true});
    return hoja_pdf::encabezado(logo, {.titulo = QStringLiteral("INFORME DE SERVICIO TÉCNICO"),
                                       .razonSocial = d.razonSocial,
                                       .nit = d.nit,
                                       .codigo = codigo});
}

// One signature: its caption, the image (or blank space), the line, the name and the position.
pdf::PBloque columnaFirma(const QString& titulo, const QByteArray& firma, const std::optional<QString>& nombre,
                          const std::optional<QString>& cargo) {
    const auto centrado = [](const QString& t, double tamano, bool negrita) {
        return pdf::texto(t, {.tamano = tamano, .negrita = negrita, .alineacion = pdf::Alineacion::centro});
    };
    // Without a signature, 45 points of empty space keep both columns the same height. With one,
    // the image is 45 high and centred in a 55-high box.
    const pdf::PBloque area = firma.isEmpty()
                                  ? pdf::espacio(45)
                                  : pdf::caja(pdf::imagen(pdf::Imagen::leer(firma), std::nullopt, 45),
                                              {.alto = 55, .vertical = pdf::AlineacionVertical::centro});
    // Absent name or position prints "-"; unlike `valorHoja`, an empty string prints empty.
    return pdf::columna({centrado(titulo, 8, true), pdf::espacio(8), area, pdf::espacio(4), pdf::regla({0.8, pdf::kNegro}, 180),
                         pdf::espacio(5), centrado(nombre.value_or(QStringLiteral("-")), 8, true), pdf::espacio(2),
                         centrado(cargo.value_or(QStringLiteral("-")), 7, false)});
}

// True for an absent value or one holding only whitespace.
bool enBlanco(const std::optional<QString>& valor) { return !valor || valor->trimmed().isEmpty(); }

// Appends the block of one handled instrument. `numero` is 1-based. `ilegibles` is raised by one
// for each photo whose bytes are not a readable image.
void agregarBloqueEquipo(std::vector<pdf::PBloque>& cuerpo, const EquipoIntervenidoModel& e, int numero, const DatosHoja& d,
                         int& ilegibles) {
    // From the second instrument on, each starts on a new page; the first follows the service
    // table.
    if (numero >= 2) cuerpo.push_back(pdf::saltoPagina());
    cuerpo.push_back(banner(QStringLiteral("EQUIPO INTERVENIDO %1").arg(numero)));
    cuerpo.push_back(pdf::espacio(8));
    cuerpo.push_back(tablaDatos({{QStringLiteral("Equipo"), e.nombre},
                                 {QStringLiteral("Marca"), e.marca},
                                 {QStringLiteral("Modelo"), e.modelo},
                                 {QStringLiteral("Serial"), e.serial},
                                 {QStringLiteral("Serial interno"), e.serialInterno},
                                 {QStringLiteral("Capacidad"), e.capacidad},
                                 {QStringLiteral("Ubicación"), e.ubicacion},
                                 {QStringLiteral("N.º de Sello"), e.selloServicio}}));
    const auto seccion = [&cuerpo](double antes, const QString& titulo, const std::optional<QString>& valor) {
        cuerpo.push_back(pdf::espacio(antes));
        cuerpo.push_back(subtitulo(titulo));
        cuerpo.push_back(pdf::espacio(5));
        cuerpo.push_back(cajaTexto(valor));
    };
    // A blank magnitude prints "Sin información" instead of "-", and a given one is trimmed.
    seccion(10, QStringLiteral("Magnitud / Variable"),
            enBlanco(e.magnitudVariable) ? QStringLiteral("Sin información") : e.magnitudVariable->trimmed());
    seccion(10, QStringLiteral("Tipo de servicio"), e.tipoServicioRealizado);
    seccion(10, QStringLiteral("Actividades realizadas"), e.trabajoRealizado);

    std::vector<std::vector<std::optional<QString>>> repuestos;
    for (const RepuestoUtilizadoModel& r : d.repuestos) {
        // Parts are matched by the handled instrument's own id, so an instrument without id lists
        // none.
        if (e.id && r.equipoId == *e.id) repuestos.push_back({r.nombre, json::textoNumero(r.cantidad)});
    }
    // The parts heading and table appear only when at least one part matched.
    if (!repuestos.empty()) {
        cuerpo.push_back(pdf::espacio(12));
        cuerpo.push_back(subtitulo(QStringLiteral("Repuestos utilizados")));
        cuerpo.push_back(pdf::espacio(5));
        cuerpo.push_back(tablaTitulada({4, 1}, {QStringLiteral("Repuesto"), QStringLiteral("Cantidad")}, repuestos));
    }

    // Photos are keyed by handled instrument id, the same key `generar` filled them under.
    const auto fotos = e.tieneId() ? d.fotos.find(*e.id) : d.fotos.end();
    if (fotos == d.fotos.end() || fotos->second.empty()) return;
    const std::vector<QByteArray>& lista = fotos->second;
    cuerpo.push_back(pdf::espacio(12));
    cuerpo.push_back(subtitulo(QStringLiteral("Evidencia fotográfica")));
    cuerpo.push_back(pdf::espacio(8));
    // Photos go in rows of three. For example, 7 photos give rows 1–3, 4–6 and 7, the last padded
    // with two empty cells so each photo keeps a third of the width.
    for (std::size_t inicio = 0; inicio < lista.size(); inicio += 3) {
        const std::size_t fin = std::min(lista.size(), inicio + 3);
        std::vector<pdf::ElementoFila> celdas;
        for (std::size_t i = inicio; i < inicio + 3; ++i) {
            if (i >= fin) {
                celdas.push_back({nullptr});
                continue;
            }
            // An unreadable photo is counted but still placed with its caption and frame.
            std::optional<pdf::Imagen> imagen = pdf::Imagen::leer(lista[i]);
            if (!imagen) ++ilegibles;
            const pdf::PBloque foto = pdf::columna(
                {pdf::texto(QStringLiteral("Fotografía %1").arg(i + 1),
                            {.tamano = 7, .negrita = true, .alineacion = pdf::Alineacion::centro}),
                 pdf::espacio(4),
                 pdf::caja(pdf::imagen(std::move(imagen), std::nullopt, 172),
                           {.relleno = pdf::Relleno::todo(4), .bordes = pdf::Bordes::todos(hoja_pdf::kTrazo), .alto = 180})});
            // A 5-point gap on the right of every photo except the last real one in its row.
            celdas.push_back({pdf::caja(foto, {.relleno = {.derecho = i + 1 < fin ? 5.0 : 0.0}})});
        }
        cuerpo.push_back(pdf::fila(std::move(celdas)));
        cuerpo.push_back(pdf::espacio(10));
    }
    cuerpo.push_back(pdf::espacio(10));
    cuerpo.push_back(banner(QStringLiteral("Estado final del Equipo")));
    cuerpo.push_back(tablaTitulada({4, 2, 2}, {QStringLiteral("Equipo"), QStringLiteral("Estado"), QStringLiteral("N.º de Sello")},
                                   {{e.nombre, e.estadoEquipo, e.selloServicio}}));
    cuerpo.push_back(pdf::espacio(10));
    if (!enBlanco(e.observaciones)) {
        // Observations and recommendations appear only when not blank, and are printed trimmed.
        seccion(10, QStringLiteral("Observaciones"), e.observaciones->trimmed());
        cuerpo.push_back(pdf::espacio(10));
    }
    if (!enBlanco(e.recomendaciones)) seccion(10, QStringLiteral("Recomendaciones"), e.recomendaciones->trimmed());
}

// "2025-03-14 09:30:00.000" (with "Z" for a value held in UTC).
QString textoFecha(const FechaHora& fecha) { return fecha.aIso8601().replace(u'T', u' '); }

// What the pool build gives back: the bytes, the milliseconds spent composing and serializing, and
// how many images could not be included.
struct Construida {
    QByteArray bytes;
    qint64 armadoMs = 0;
    qint64 serializadoMs = 0;
    int imagenesOmitidas = 0;
};

// Runs on the thread pool and reads only `d`.
Construida construirHoja(const DatosHoja& d) {
    QElapsedTimer reloj;
    reloj.start();
    const std::optional<pdf::Imagen> logo = pdf::Imagen::leer(d.logo);
    // An unreadable logo, including an empty one when no loader was given, ends the build with
    // this failure.
    if (!logo) throw Fallo(QStringLiteral("El logo de la empresa no es una imagen válida."));
    const ServicioTecnicoModel& s = d.servicio;

    pdf::Maqueta maqueta;
    maqueta.margenes = {28, 24, 28, 28};
    const pdf::PBloque encabezado = encabezadoHoja(logo, d);
    // The same header block on every page; the page numbers are ignored.
    maqueta.encabezado = [encabezado](int, int) { return encabezado; };
    // The footer gets the page number and page count together with the contact text.
    maqueta.pie = [contacto = d.contacto](int pagina, int total) { return hoja_pdf::pie(contacto, pagina, total); };

    std::vector<pdf::PBloque>& cuerpo = maqueta.cuerpo;
    cuerpo.push_back(tituloSeccion(QStringLiteral("Información del servicio")));
    cuerpo.push_back(pdf::espacio(8));
    // With no company or location found, their cells print "-".
    cuerpo.push_back(tablaDatos({
        {QStringLiteral("Fecha"), textoFecha(s.fecha)},
        {QStringLiteral("Cliente"), d.empresa ? std::optional(d.empresa->nombre) : std::nullopt},
        {QStringLiteral("NIT"), d.empresa ? std::optional(d.empresa->nit) : std::nullopt},
        {QStringLiteral("Ciudad"), d.ubicacion ? std::optional(d.ubicacion->ciudad) : std::nullopt},
        {QStringLiteral("Dirección"), d.ubicacion ? std::optional(d.ubicacion->direccion) : std::nullopt},
        {QStringLiteral("Sede"), d.ubicacion ? d.ubicacion->nombre : std::nullopt},
        {QStringLiteral("Orden de Servicio"), s.ots},
        {QStringLiteral("Consecutivo"), s.consecutivo},
    }));
    cuerpo.push_back(pdf::espacio(22));
    int numero = 0;
    int ilegibles = 0;
    // Pre-increment numbers the instruments from 1.
    for (const EquipoIntervenidoModel& e : d.equipos) agregarBloqueEquipo(cuerpo, e, ++numero, d, ilegibles);
    cuerpo.push_back(pdf::espacio(10));
    cuerpo.push_back(tituloSeccion(QStringLiteral("Firmas y entrega del servicio")));
    cuerpo.push_back(pdf::espacio(10));
    // Three row elements: the technician's column, a fixed 20-point gap, and the receiver's
    // column.
    cuerpo.push_back(pdf::fila(
        {{columnaFirma(QStringLiteral("TÉCNICO QUE REALIZA EL SERVICIO"), d.firmaTecnico,
                       d.tecnico ? std::optional(d.tecnico->nombre) : std::nullopt,
                       d.tecnico ? std::optional(d.tecnico->cargo) : std::nullopt)},
         {nullptr, pdf::ElementoFila::Ancho::fijo, 20},
         {columnaFirma(QStringLiteral("PERSONA QUE RECIBE / A QUIEN SE ENTREGA"), s.firmaQuienRecibe.value_or(QByteArray()),
                       s.nombreQuienFirma, s.cargoQuienFirma)}}));

    pdf::DocumentoPdf documento(pdf::TamanoPagina::carta());
    pdf::componer(documento, maqueta);
    Construida r;
    // `restart` returns the time so far and resets the clock, so `armadoMs` covers logo reading
    // through composition and `serializadoMs` only `guardar`.
    r.armadoMs = reloj.restart();
    r.bytes = documento.guardar();
    r.serializadoMs = reloj.elapsed();
    // Images the document itself dropped plus the photos found unreadable while laying out.
    r.imagenesOmitidas = documento.imagenesOmitidas() + ilegibles;
    return r;
}

// Milliseconds as seconds with three decimals: 1234 gives "1.234".
QString segundos(qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 3); }

}  // namespace

// The database, user provider and document repository are held by reference; the logo loader is
// kept by value and may be empty.
HojaServicioPdfService::HojaServicioPdfService(AppDatabase& db, UserProvider& usuarios, UsuarioDocumentoRepository& documentos,
                                               pdf::CargadorLogo cargarLogo)
    : _db(db), _usuarios(usuarios), _documentos(documentos), _cargarLogo(std::move(cargarLogo)) {}

QCoro::Task<QByteArray> HojaServicioPdfService::generar(ServicioTecnicoModel servicio) {
    // A service without id, or with an empty one, is refused before anything is read or logged.
    if (!servicio.id || servicio.id->isEmpty()) throw ErrorArgumento(QStringLiteral("El servicio no tiene id."));
    const QString id = *servicio.id;
    const auto informar = [](const QString& texto, std::initializer_list<diagnostico::Campo> campos = {}) {
        diagnostico::escribir(diagnostico::categoria::informes(), kEtiquetaHoja, texto, campos);
    };
    informar(QStringLiteral("inicio"), {{QStringLiteral("SERVICIO"), id}});
    QElapsedTimer reloj;
    reloj.start();

    // Everything is read here, on the event loop, in this order; nothing reaches the pool but copies.
    auto datos = std::make_shared<DatosHoja>();
    // With no loader the logo stays empty, which `construirHoja` then rejects.
    datos->logo = _cargarLogo ? _cargarLogo() : QByteArray();
    informar(QStringLiteral("logo"), {{QStringLiteral("BYTES"), QString::number(datos->logo.size())}});
    datos->empresa = EmpresaRepository(_db).buscarPorId(servicio.empresaId);
    datos->ubicacion = UbicacionRepository(_db).buscarPorId(servicio.ubicacionId);
    datos->tecnico = _usuarios.obtenerPorId(servicio.tecnicoId);
    // The technician's signature is the content of their stored document of type `firma`; without
    // one it stays empty and prints as blank space.
    if (const auto firma = _documentos.obtenerPorTipo(servicio.tecnicoId, TipoDocumentoUsuario::firma)) datos->firmaTecnico = firma->contenido;
    informar(QStringLiteral("firma del técnico"), {{QStringLiteral("BYTES"), QString::number(datos->firmaTecnico.size())}});
    // Kept local until sorted below, then moved into `datos`.
    std::vector<EquipoIntervenidoModel> equipos = EquipoIntervenidoRepository(_db).obtenerPorIntervencion(id);
    datos->repuestos = RepuestoUtilizadoRepository(_db).obtenerPorIntervencion(id);
    // The photos, one at a time in each instrument's order, with a turn of the event loop once
    // the reads have held it for a while (a visit's photos may weigh hundreds of megabytes).
    const QPointer<AppDatabase> db(&_db);
    QElapsedTimer turno;
    turno.start();
    for (const EquipoIntervenidoModel& e : equipos) {
        if (!e.tieneId()) continue;
        // The ids are listed first and each photo's bytes read on their own; a photo with no bytes
        // is skipped. Instruments without id have no photos read.
        for (const QString& fotoId : EvidenciaFotograficaRepository(*db).idsPorEquipoIntervenido(*e.id)) {
            std::optional<QByteArray> bytes = EvidenciaFotograficaRepository(*db).bytesDe(fotoId);
            if (!bytes) continue;
            informar(QStringLiteral("foto"), {{QStringLiteral("EQUIPO"), *e.id}, {QStringLiteral("BYTES"), QString::number(bytes->size())}});
            datos->fotos[*e.id].push_back(std::move(*bytes));
            // After at least 20 ms of reading, a zero-length sleep lets the event loop run. The
            // clock restarts only after that turn, so turns come at most about every 20 ms of
            // reading.
            if (turno.elapsed() >= kTurnoLectura.count()) {
                auto espera = QCoro::sleepFor(std::chrono::milliseconds(0));
                co_await std::move(espera);
                // The database may be destroyed during the turn; the guarded pointer is then null
                // and the sheet is abandoned before `*db` is used again.
                if (!db) throw TareaAbandonada();
                turno.restart();
            }
        }
    }
    // By the place of each instrument in the visit's list; one not in it goes first.
    const auto posicion = [&ids = servicio.equiposIds](const EquipoIntervenidoModel& e) {
        // An instrument without catalogue id is looked up as an empty string and, unless the list
        // holds one, gets -1.
        const auto it = std::find(ids.begin(), ids.end(), e.equipoId.value_or(QString()));
        return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
    };
    // Stable, so ties keep their read order. With the list [B, A], handled instruments of A, B and
    // one not listed come out as the unlisted one, B, A.
    std::stable_sort(equipos.begin(), equipos.end(),
                     [&posicion](const EquipoIntervenidoModel& a, const EquipoIntervenidoModel& b) { return posicion(a) < posicion(b); });
    datos->equipos = std::move(equipos);
    datos->razonSocial = ajustes::razonSocialEmpresa();
    datos->nit = ajustes::nitEmpresa();
    datos->contacto = ajustes::contactoEmpresa();
    // Moved only after the sort, because `posicion` reads `servicio.equiposIds` by reference.
    datos->servicio = std::move(servicio);
    // The load time includes the turns given to the event loop.
    const qint64 cargaMs = reloj.elapsed();

    // Only the shared pointer is captured, so the pool works on `datos` while this coroutine waits
    // for its result.
    auto construccion = enSegundoPlano([datos] { return construirHoja(*datos); });
    Construida hoja = co_await std::move(construccion);
    // A warning-level entry whenever any image was left out, with how many.
    if (hoja.imagenesOmitidas > 0) {
        diagnostico::escribir(diagnostico::categoria::informes(), kEtiquetaHoja, QStringLiteral("imágenes que no se pudieron incluir"),
                              {{QStringLiteral("CANTIDAD"), QString::number(hoja.imagenesOmitidas)}}, diagnostico::Nivel::aviso);
    }
    informar(QStringLiteral("fin"), {{QStringLiteral("SERVICIO"), id},
                                    {QStringLiteral("BYTES"), QString::number(hoja.bytes.size())},
                                    {QStringLiteral("CARGA_S"), segundos(cargaMs)},
                                    {QStringLiteral("ARMADO_S"), segundos(hoja.armadoMs)},
                                    {QStringLiteral("SERIALIZADO_S"), segundos(hoja.serializadoMs)}});
    co_return std::move(hoja.bytes);
}

}  // namespace korvan
