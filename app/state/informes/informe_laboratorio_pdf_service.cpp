/*
 * Builds the general laboratory report PDF for one item in service. `generar` gathers everything
 * on the event loop into a shared `DatosInformeLab`: the logo, the company, site and contact
 * records, the technician's name and stored signature, the full stored item when the given one has
 * no images read, and the legal name, NIT and contact text from the settings. It then runs
 * `construirInformeLab` on the thread pool, which parses the report's JSON, decodes the photos in
 * parallel, reads the signatures, lays out the header, footer and body, and serializes the result.
 * Back on the event loop, each rejected photo and the timings are logged before the bytes are
 * returned.
 */
#include "informes/informe_laboratorio_pdf_service.h"

#include "ajustes.h"
#include "database/app_database.h"
#include "informes/piezas_hoja_pdf.h"
#include "models/contacto_model.h"
#include "models/empresa_model.h"
#include "models/ubicacion_model.h"
#include "models/user_model.h"
#include "models/usuario_documento_model.h"
#include "pdf/documento_pdf.h"
#include "pdf/maquetacion_pdf.h"
#include "providers/user_provider.h"
#include "repositories/contacto_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "repositories/ubicacion_repository.h"
#include "repositories/usuario_documento_repository.h"
#include "utils/base64.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/json.h"
#include "utils/segundo_plano.h"

#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>

namespace korvan {

namespace {

// Prefix of every diagnostics line this service writes, both the per-photo warnings and the
// closing "fin" line.
const QString kEtiquetaInformeLab = QStringLiteral("PDF LAB: ");

// What the report prints, gathered on the event loop and handed to the thread pool.
struct DatosInformeLab {
    // The item as printed; `generar` swaps in the stored copy when the passed one had no images
    // read, so its signatures are present.
    EquipoEnServicioModel equipo;
    InformeLaboratorioModel informe;
    QString consecutivoSolicitud;
    QByteArray logo;
    std::optional<EmpresaModel> empresa;
    std::optional<UbicacionModel> ubicacion;
    std::optional<ContactoModel> contacto;
    // Stays empty when the user directory has no such technician; the table and the signature
    // caption then print "-".
    std::optional<QString> nombreTecnico;
    // Raw image bytes of the technician's signature document, not Base64. Empty when there is
    // none, which leaves a blank signature area rather than failing.
    QByteArray firmaTecnico;
    // Legal name, NIT and company contact come from the settings, read on the event loop so the
    // pool thread never touches them.
    QString razonSocial;
    QString nit;
    QString contactoEmpresa;
};

// What the pool thread hands back: the PDF bytes, the photo outcome, and three timings that
// `generar` logs in seconds.
struct InformeLabConstruido {
    QByteArray bytes;
    QStringList fotosInvalidas;  // the error of each photo left out
    int fotos = 0;
    // `fotosMs` covers the logo read, the JSON parse and the photo decoding. `armadoMs` covers the
    // signatures and the layout. `serializadoMs` covers only `guardar`.
    qint64 fotosMs = 0;
    qint64 armadoMs = 0;
    qint64 serializadoMs = 0;
};

// Whitespace counts as blank, so a value of "  " prints "-" just like a missing one.
bool enBlancoLab(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

// The printed text of a value: "-" for none or a blank text.
QString valorLab(const std::optional<QString>& t) { return enBlancoLab(t) ? QStringLiteral("-") : *t; }

// A section title: 12 points above, 6 below, in bold orange at 10 points, kept with the block that
// follows it so it never ends a page alone.
void tituloInformeLab(std::vector<pdf::PBloque>& cuerpo, const QString& texto) {
    cuerpo.push_back(pdf::espacio(12));
    cuerpo.push_back(pdf::unidoAlSiguiente(pdf::texto(texto, {.tamano = 10, .negrita = true, .color = hoja_pdf::kNaranja})));
    cuerpo.push_back(pdf::espacio(6));
}

// Label, value, label, value; a blank value prints "-".
pdf::PBloque tablaInformeLab(const std::vector<std::pair<QString, std::optional<QString>>>& pares) {
    std::vector<std::pair<QString, QString>> textos;
    for (const auto& [etiqueta, valor] : pares) textos.emplace_back(etiqueta, valorLab(valor));
    return hoja_pdf::tablaPares(textos);
}

// Unlike a photo, a signature that is no image aborts the whole report with a `Fallo` naming whose
// signature it was.
std::optional<pdf::Imagen> imagenObligatoria(const QByteArray& bytes, const QString& deQuien) {
    std::optional<pdf::Imagen> imagen = pdf::Imagen::leer(bytes);
    if (!imagen) throw Fallo(QStringLiteral("La firma de %1 no es una imagen válida.").arg(deQuien));
    return imagen;
}

// A text that does not decode becomes empty bytes rather than an error; each caller decides what
// empty means.
QByteArray base64Lab(QStringView texto) { return base64::decodificar(texto).value_or(QByteArray()); }

// A signature of the item held as Base64 text: its image, or raises.
std::optional<pdf::Imagen> firmaDeTexto(const QString& texto, const QString& deQuien) { return imagenObligatoria(base64Lab(texto), deQuien); }

// Centred text for the signature blocks; the size and weight vary by line.
pdf::PBloque centradoLab(const QString& texto, double tamano, bool negrita) {
    return pdf::texto(texto, {.tamano = tamano, .negrita = negrita, .alineacion = pdf::Alineacion::centro});
}

// With no signature, blank space of the same height is inserted, so the two signature columns keep
// their rules level.
pdf::PBloque areaFirmaLab(std::optional<pdf::Imagen> firma, double alto) {
    return firma ? pdf::imagen(std::move(firma), std::nullopt, alto) : pdf::espacio(alto);
}

// One photo of the report: its image, or why it is left out.
struct FotoLeidaLab {
    std::optional<pdf::Imagen> imagen;
    QString error;
};

// Runs on pool threads via `blockingMapped`. It tests the decode before the image read so each
// failure gets its own reason.
FotoLeidaLab leerFotoLab(QStringView texto) {
    const QByteArray bytes = base64Lab(texto);
    if (bytes.isEmpty()) return {std::nullopt, QStringLiteral("el texto no es Base64 válido.")};
    std::optional<pdf::Imagen> imagen = pdf::Imagen::leer(bytes);
    if (!imagen) return {std::nullopt, QStringLiteral("los datos no son una imagen legible.")};
    return {std::move(imagen), QString()};
}

// The photos of the report's `fotos`: each element that is a non-empty text, decoded from Base64
// and read as an image; one that fails either is left out with its reason in `invalidas`. A list
// of plain texts (what the form writes) is read without building a JSON value. ErrorFormato when
// the text is not JSON; another JSON value gives no photos.
std::vector<pdf::Imagen> fotosDelInforme(const QString& fotos, QStringList& invalidas) {
    // The views point into `fotos` on the fast path and into `deJson` otherwise. That is why
    // `deJson` lives outside the branch and outlives `textos`.
    QList<QStringView> textos;
    QStringList deJson;  // the elements' texts when the list had to go through the JSON reader
    if (const std::optional<std::vector<QStringView>> simples = json::listaDeTextosSimples(fotos)) {
        textos = QList<QStringView>(simples->begin(), simples->end());
    } else {
        const std::optional<Json> lista = json::parsear(fotos);
        if (!lista) throw ErrorFormato(QStringLiteral("Las fotografías del informe de laboratorio no son un JSON válido."));
        // A valid JSON value that is not an array, such as `{}` or `"x"`, gives no photos and no
        // error.
        if (!lista->is_array()) return {};
        for (const Json& foto : *lista) {
            // Non-string elements are skipped silently and are not reported as invalid.
            if (foto.is_string()) deJson << json::qs(foto.get_ref<const std::string&>());
        }
        for (const QString& texto : std::as_const(deJson)) textos << texto;
    }
    // Empty texts are dropped before decoding, so they neither print nor appear in `invalidas`.
    textos.removeIf([](QStringView t) { return t.isEmpty(); });
    // Tens of megabytes of Base64 are most of the report's work: each photo is decoded on a
    // thread of its own (the calling thread takes its share).
    const QList<FotoLeidaLab> leidas = QtConcurrent::blockingMapped<QList<FotoLeidaLab>>(textos, leerFotoLab);
    // Only the readable images are kept. The numbering counts them in order, so a rejected photo
    // shifts the later captions down by one.
    std::vector<pdf::Imagen> imagenes;
    for (const FotoLeidaLab& leida : leidas) {
        if (leida.imagen) imagenes.push_back(*leida.imagen);
        else invalidas << leida.error;
    }
    return imagenes;
}

// Runs on a pool thread and touches only `d`. Every check that can throw (logo, content JSON,
// photos, signatures) runs before layout starts, so a failure never leaves a half-built document.
InformeLabConstruido construirInformeLab(const DatosInformeLab& d) {
    InformeLabConstruido r;
    QElapsedTimer reloj;
    reloj.start();
    // With no loader, `generar` stored empty bytes, and they fail here.
    const std::optional<pdf::Imagen> logo = pdf::Imagen::leer(d.logo);
    if (!logo) throw Fallo(QStringLiteral("El logo de la empresa no es una imagen válida."));
    const InformeLaboratorioModel& i = d.informe;
    const EquipoEnServicioModel& e = d.equipo;

    // The content must parse even though a missing key only prints "-"; a malformed `contenido`
    // rejects the report.
    const std::optional<Json> contenido = json::parsear(i.contenido);
    if (!contenido) throw ErrorFormato(QStringLiteral("El contenido del informe de laboratorio no es un JSON válido."));
    std::vector<pdf::Imagen> imagenes = fotosDelInforme(i.fotos, r.fotosInvalidas);
    // `restart` returns the elapsed time and resets the clock, so each timing measures only its
    // own stage.
    r.fotosMs = reloj.restart();

    std::optional<pdf::Imagen> firmaTecnico;
    // The technician's signature is raw bytes from the document store, while the item's two
    // signatures below are Base64 text and go through `firmaDeTexto`.
    if (!d.firmaTecnico.isEmpty()) firmaTecnico = imagenObligatoria(d.firmaTecnico, QStringLiteral("el técnico"));
    std::optional<pdf::Imagen> firmaCliente;
    // An absent or empty text means no signature and leaves a blank area. Only non-empty text that
    // is no image raises.
    if (e.firmaRecibeCliente && !e.firmaRecibeCliente->isEmpty()) {
        firmaCliente = firmaDeTexto(*e.firmaRecibeCliente, QStringLiteral("quien recibe por parte del cliente"));
    }
    std::optional<pdf::Imagen> firmaLuxandrivo;
    if (e.firmaRecibeLuxandrivo && !e.firmaRecibeLuxandrivo->isEmpty()) {
        firmaLuxandrivo = firmaDeTexto(*e.firmaRecibeLuxandrivo, QStringLiteral("quien recibe por parte de Luxandrivo"));
    }

    pdf::Maqueta maqueta;
    maqueta.margenes = {28, 24, 28, 28};
    const pdf::PBloque encabezado = hoja_pdf::encabezado(
        logo, {.titulo = QStringLiteral("INFORME GENERAL DE LABORATORIO"),
               .tamanoTitulo = 13,
               .espacioTrasTitulo = 4,
               .espacioTrasRazon = 0,
               .razonSocial = d.razonSocial,
               .nit = d.nit,
               .nitNegrita = false,
               .codigo = pdf::texto(QStringLiteral("LX-ST-FO-06"),
                                    {.tamano = 8, .negrita = true, .color = hoja_pdf::kAzul, .alineacion = pdf::Alineacion::centro}),
               .divisores = false});
    // The header is built once and returned for every page; the page number and total are ignored.
    maqueta.encabezado = [encabezado](int, int) { return encabezado; };
    // The contact text is captured by value; the footer receives the page number and total on each
    // call.
    maqueta.pie = [contacto = d.contactoEmpresa](int pagina, int total) { return hoja_pdf::pie(contacto, pagina, total); };

    std::vector<pdf::PBloque>& cuerpo = maqueta.cuerpo;
    cuerpo.push_back(pdf::unidoAlSiguiente(
        pdf::texto(QStringLiteral("INFORMACIÓN DEL INFORME"), {.tamano = 12, .negrita = true, .color = hoja_pdf::kNaranja})));
    cuerpo.push_back(pdf::espacio(8));
    const FechaHora& f = i.fecha;
    // Zero-padded year-month-day: month 3 and day 7 print as "03" and "07", and the year is padded
    // to four digits.
    const QString fecha = QStringLiteral("%1-%2-%3").arg(f.anio(), 4, 10, QLatin1Char('0')).arg(f.mes(), 2, 10, QLatin1Char('0')).arg(f.dia(), 2, 10, QLatin1Char('0'));
    // Turns an optional record and a member pointer into that member's text, or none when the
    // record is missing, which `tablaInformeLab` prints as "-".
    const auto de = [](const auto& registro, auto campo) -> std::optional<QString> {
        if (!registro) return std::nullopt;
        return std::optional<QString>((*registro).*campo);
    };
    cuerpo.push_back(tablaInformeLab({
        {QStringLiteral("Consecutivo LAB"), i.consecutivo},
        {QStringLiteral("Fecha"), fecha},
        {QStringLiteral("Cliente"), de(d.empresa, &EmpresaModel::nombre)},
        {QStringLiteral("NIT"), de(d.empresa, &EmpresaModel::nit)},
        {QStringLiteral("Ciudad"), de(d.ubicacion, &UbicacionModel::ciudad)},
        {QStringLiteral("Sede"), d.ubicacion ? d.ubicacion->nombre : std::nullopt},
        {QStringLiteral("Dirección"), de(d.ubicacion, &UbicacionModel::direccion)},
        {QStringLiteral("Solicitud"), d.consecutivoSolicitud},
        {QStringLiteral("Contacto"), de(d.contacto, &ContactoModel::nombre)},
        {QStringLiteral("Teléfono"), de(d.contacto, &ContactoModel::telefono)},
        {QStringLiteral("Orden de trabajo"), i.ots},
        {QStringLiteral("Estado"), i.estado},
    }));
    tituloInformeLab(cuerpo, QStringLiteral("IDENTIFICACIÓN DEL EQUIPO"));
    cuerpo.push_back(tablaInformeLab({
        {QStringLiteral("Tipo de equipo"), e.tipoEquipo},
        {QStringLiteral("Marca"), e.marca},
        {QStringLiteral("Modelo"), e.modelo},
        {QStringLiteral("Serial"), e.serial},
        {QStringLiteral("Serial interno"), e.serialInterno},
        {QStringLiteral("Ubicación"), e.ubicacionEquipo},
        {QStringLiteral("Servicio requerido"), e.servicioRequerido},
        {QStringLiteral("Técnico"), d.nombreTecnico},
    }));

    // Each text section is a title followed by a bordered box, and a blank value prints "-" in the
    // box.
    const auto caja = [&cuerpo](const QString& titulo, const std::optional<QString>& valor) {
        tituloInformeLab(cuerpo, titulo);
        cuerpo.push_back(hoja_pdf::cajaTexto(valorLab(valor)));
    };
    // A content value by its text form; a missing key (or a `contenido` that is no object) "-".
    const auto deContenido = [&contenido](std::string_view clave) { return json::textoFormaDe(*contenido, clave); };
    caja(QStringLiteral("TIPO DE SERVICIO"), i.tipoServicio);
    caja(QStringLiteral("MAGNITUDES Y VARIABLES"), deContenido("magnitudes"));
    caja(QStringLiteral("TRABAJO REALIZADO"), i.trabajoRealizado);
    caja(QStringLiteral("ACTIVIDADES REALIZADAS"), deContenido("actividades"));
    caja(QStringLiteral("REPUESTOS"), deContenido("repuestos"));
    caja(QStringLiteral("DIAGNÓSTICO"), i.diagnostico);
    caja(QStringLiteral("RECOMENDACIONES"), i.recomendaciones);
    caja(QStringLiteral("OBSERVACIONES"), i.observaciones);
    // The only text section left out entirely when blank.
    if (!enBlancoLab(e.observacionesGenerales)) caja(QStringLiteral("OBSERVACIONES DE RECEPCIÓN"), e.observacionesGenerales);

    if (!imagenes.empty()) {
        tituloInformeLab(cuerpo, QStringLiteral("EVIDENCIAS FOTOGRÁFICAS"));
        // Frames of 165 x 145 from left to right, as many to a row as the width takes.
        constexpr double kAnchoMarco = 165, kAltoMarco = 145, kSeparacion = 8, kRelleno = 5;
        // The body width is the letter width less twice the 28-point side margin. If that width is
        // 612 points, the body is 556 and `porFila` is floor((556 + 8) / (165 + 8)) = 3.
        const double anchoCuerpo = pdf::TamanoPagina::carta().ancho - 56;
        // The floor is held at 1 so the row loop always advances, even if the body were narrower
        // than one frame.
        const auto porFila = static_cast<std::size_t>(std::max(1.0, std::floor((anchoCuerpo + kSeparacion) / (kAnchoMarco + kSeparacion))));
        const auto leyenda = [](std::size_t n) {
            return pdf::texto(QStringLiteral("Fotografía %1").arg(n + 1), {.tamano = 7, .negrita = true});
        };
        // The image takes what the caption and its space leave inside the frame's border and padding.
        const double altoImagen = kAltoMarco - 2 * (kRelleno + 1) - leyenda(0)->alto(kAnchoMarco) - 4;
        for (std::size_t inicio = 0; inicio < imagenes.size(); inicio += porFila) {
            std::vector<pdf::ElementoFila> marcos;
            for (std::size_t n = inicio; n < std::min(imagenes.size(), inicio + porFila); ++n) {
                // The fixed 8-point gap goes only between frames, never before the first frame of
                // a row.
                if (n > inicio) marcos.push_back({nullptr, pdf::ElementoFila::Ancho::fijo, kSeparacion});
                const pdf::PBloque contenidoMarco =
                    pdf::columna({leyenda(n), pdf::espacio(4),
                                  pdf::imagen(imagenes[n], std::nullopt, altoImagen)});
                marcos.push_back({pdf::caja(contenidoMarco, {.relleno = pdf::Relleno::todo(kRelleno),
                                                             .bordes = pdf::Bordes::todos({1, hoja_pdf::kLinea}),
                                                             .alto = kAltoMarco}),
                                  pdf::ElementoFila::Ancho::fijo, kAnchoMarco});
            }
            // A trailing flexible element takes the leftover width, so a short last row stays
            // left-aligned instead of stretching its frames.
            marcos.push_back({nullptr});
            // The 8-point vertical gap separates rows and is not placed above the first row.
            if (inicio > 0) cuerpo.push_back(pdf::espacio(kSeparacion));
            cuerpo.push_back(pdf::fila(std::move(marcos)));
        }
    }

    tituloInformeLab(cuerpo, QStringLiteral("FIRMAS Y RECEPCIÓN"));
    const pdf::Trazo linea{0.8, pdf::kNegro};
    // Both signature columns share a layout: heading, 50-point signature area, rule, and the
    // printed name or "-".
    const pdf::PBloque tecnico = pdf::columna({centradoLab(QStringLiteral("TÉCNICO RESPONSABLE"), 8, true), pdf::espacio(8),
                                               areaFirmaLab(firmaTecnico, 50), pdf::regla(linea), pdf::espacio(4),
                                               centradoLab(valorLab(d.nombreTecnico), 8, true)});
    std::vector<pdf::PBloque> cliente{centradoLab(QStringLiteral("RECIBE POR PARTE DEL CLIENTE"), 8, true), pdf::espacio(8),
                                      areaFirmaLab(firmaCliente, 50), pdf::regla(linea), pdf::espacio(4),
                                      centradoLab(valorLab(e.nombreRecibeCliente), 8, true)};
    // The receiver's position adds a smaller, lighter line only when it is not blank.
    if (!enBlancoLab(e.cargoRecibeCliente)) cliente.push_back(centradoLab(*e.cargoRecibeCliente, 7, false));
    // Technician on the left and client on the right, with a fixed 20-point gap; the two columns
    // split the remaining width.
    cuerpo.push_back(pdf::fila({{tecnico}, {nullptr, pdf::ElementoFila::Ancho::fijo, 20}, {pdf::columna(std::move(cliente))}}));
    // The third signature block appears only when its signature was present; without it, its
    // receiver's name is not printed at all.
    if (firmaLuxandrivo) {
        cuerpo.push_back(pdf::espacio(12));
        cuerpo.push_back(pdf::unidoAlSiguiente(centradoLab(QStringLiteral("Recepción por parte de Luxandrivo"), 8, true)));
        cuerpo.push_back(pdf::espacio(5));
        cuerpo.push_back(pdf::imagen(firmaLuxandrivo, std::nullopt, 45));
        cuerpo.push_back(centradoLab(valorLab(e.nombreRecibeLuxandrivo), 8, false));
    }

    // `r.fotos` counts only the embedded photos; the rejected ones are in `fotosInvalidas`.
    r.fotos = static_cast<int>(imagenes.size());
    pdf::DocumentoPdf documento(pdf::TamanoPagina::carta());
    pdf::componer(documento, maqueta);
    r.armadoMs = reloj.restart();
    r.bytes = documento.guardar();
    r.serializadoMs = reloj.elapsed();
    return r;
}

}  // namespace

// The constructor only stores its arguments. The three references must stay valid for every call
// to `generar`.
InformeLaboratorioPdfService::InformeLaboratorioPdfService(AppDatabase& db, UserProvider& usuarios, UsuarioDocumentoRepository& documentos,
                                                           pdf::CargadorLogo cargarLogo)
    : _db(db), _usuarios(usuarios), _documentos(documentos), _cargarLogo(std::move(cargarLogo)) {}

// The arguments are taken by value so they stay alive across the coroutine's suspension.
QCoro::Task<QByteArray> InformeLaboratorioPdfService::generar(EquipoEnServicioModel equipo, InformeLaboratorioModel informe,
                                                              SolicitudIngresoModel solicitud) {
    // Everything is read here, on the event loop; nothing reaches the pool but copies.
    auto datos = std::make_shared<DatosInformeLab>();
    // With no loader, the logo is left empty, and the build then fails with the invalid-logo
    // error.
    datos->logo = _cargarLogo ? _cargarLogo() : QByteArray();
    datos->empresa = EmpresaRepository(_db).buscarPorId(informe.empresaId);
    datos->ubicacion = UbicacionRepository(_db).buscarPorId(informe.ubicacionId);
    datos->contacto = ContactoRepository(_db).buscarPorId(informe.contactoId);
    // An unknown technician leaves `nombreTecnico` unset; the signature document is looked up by
    // the same id either way.
    if (const std::optional<UserModel> tecnico = _usuarios.obtenerPorId(informe.tecnicoId)) datos->nombreTecnico = tecnico->nombre;
    if (const auto firma = _documentos.obtenerPorTipo(informe.tecnicoId, TipoDocumentoUsuario::firma)) datos->firmaTecnico = firma->contenido;
    // An item read for a list lacks its signatures: the stored item has them.
    if (!equipo.imagenesLeidas && equipo.id) {
        if (const auto completo = EquipoEnServicioRepository(_db).obtenerPorId(*equipo.id)) equipo = *completo;
    }
    datos->equipo = std::move(equipo);
    datos->informe = std::move(informe);
    datos->consecutivoSolicitud = solicitud.consecutivo;
    datos->razonSocial = ajustes::razonSocialEmpresa();
    datos->nit = ajustes::nitEmpresa();
    datos->contactoEmpresa = ajustes::contactoEmpresa();

    // The lambda holds the shared pointer, so the gathered data stays alive until the pool
    // finishes building.
    auto construccion = enSegundoPlano([datos] { return construirInformeLab(*datos); });
    InformeLabConstruido r = co_await std::move(construccion);
    // Warnings are written only after a successful build; a build that throws logs nothing here.
    for (const QString& error : r.fotosInvalidas) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaInformeLab, QStringLiteral("fotografía inválida: ") + error, {},
                              diagnostico::Nivel::aviso);
    }
    // Milliseconds to seconds with three decimals, e.g. 1534 becomes "1.534".
    const auto segundos = [](qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 3); };
    diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaInformeLab, QStringLiteral("fin"),
                          {{QStringLiteral("BYTES"), QString::number(r.bytes.size())},
                           {QStringLiteral("FOTOS"), QString::number(r.fotos)},
                           {QStringLiteral("FOTOS_S"), segundos(r.fotosMs)},
                           {QStringLiteral("ARMADO_S"), segundos(r.armadoMs)},
                           {QStringLiteral("SERIALIZADO_S"), segundos(r.serializadoMs)}});
    co_return std::move(r.bytes);
}

}  // namespace korvan
