/*
 * Unpacks a downloaded Windows update ZIP into a private staging folder, records what was written,
 * and later checks the folder against that record. desempaquetarPaquete matches every ZIP entry
 * against the allow-list from rutasPaquete, keyed through minusculasAscii. It streams each
 * accepted entry into a new owner-only file while hashing it, and returns the manifest.
 * escribirManifiesto then stores that manifest in the same folder, and comprobarManifiesto walks
 * the folder again and compares each file's size and digest with it. Files are opened new-only, so
 * unpacking expects the fresh empty folder made by crearCarpetaPreparacion.
 */
#include "services/actualizacion/paquete_actualizacion.h"

#include "plataforma/archivos_sistema.h"
#include "utils/errores.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <zip.h>

#include <cstdio>
#include <memory>

namespace korvan {

namespace {

// The files of the package. The fixed names come first in each group; the toolkit's files are
// those of this program's Windows build: the Qt runtime libraries beside the executable, and
// Qt's plug-ins and translations in "data/qt", the toolkit's folder of the installation, which
// also holds the application's images and certificate templates.
std::vector<RutaPaquete> construirRutas() {
    // A path is optional unless the second argument says otherwise, so only the eight entries
    // marked true make a package incomplete when absent.
    const auto r = [](const char* ruta, bool requerida = false) { return RutaPaquete{QString::fromUtf8(ruta), requerida}; };
    return {
        // Beside the executable: the program, the toolkit's core (the engine), the libraries of
        // the four platform services (network state, file selection, secure storage, printing),
        // the toolkit's bridge to the windowing system, the PDF and database libraries.
        r("korvan_app.exe", true),
        r("Qt6Core.dll", true),
        r("Qt6Network.dll"),
        r("Qt6Widgets.dll"),
        r("qt6keychain.dll"),
        r("Qt6PrintSupport.dll"),
        r("Qt6Gui.dll"),
        r("pdfium.dll"),
        r("sqlite3.dll", true),
        // The application library and the Unicode data.
        r("data/app.so", true),
        r("data/icudtl.dat", true),
        // The toolkit's files in its folder: the window-system, TLS and network-state plug-ins
        // (required), styles, image formats, icons, and Qt's Spanish texts.
        r("data/qt/platforms/qwindows.dll", true),
        r("data/qt/styles/qwindowsvistastyle.dll"),
        r("data/qt/tls/qschannelbackend.dll", true),
        r("data/qt/networkinformation/qnetworklistmanager.dll", true),
        r("data/qt/imageformats/qjpeg.dll"),
        r("data/qt/imageformats/qico.dll"),
        r("data/qt/imageformats/qgif.dll"),
        r("data/qt/imageformats/qsvg.dll"),
        r("data/qt/iconengines/qsvgicon.dll"),
        r("data/qt/translations/qtbase_es.qm"),
        // Logos.
        r("data/qt/assets/images/logos/12.png"),
        r("data/qt/assets/images/logos/logo_blanco.png"),
        r("data/qt/assets/images/logos/logo_luxandrivo.png"),
        // Certificate templates, percent-encoded as published.
        r("data/qt/assets/certificados/FORMATO%20DE%20CALIBRACI%C3%83%E2%80%9CN%20PESAJE%202026.xlsx"),
        r("data/qt/assets/certificados/PLANTILLA%20DE%20CALIBRACI%C3%83%E2%80%9CN%20DE%20MASAS%20PATRON.xlsx"),
        r("data/qt/assets/certificados/PLANTILLA%20ORIGINAL%20CALIBRADOR%20PIE%20DE%20REY.xlsx"),
        r("data/qt/assets/certificados/PLANTILLA%20ORIGINAL%20CLORO%20LIBRE.xlsx"),
        r("data/qt/assets/certificados/PLANTILLA%20ORIGINAL%20FORMATO%20PESAJE.xlsx"),
        r("data/qt/assets/certificados/PLANTILLA%20ORIGINAL%20GENERADOR%20DE%20CERTIFICADOS.xlsx"),
        r("data/qt/assets/certificados/PLANTILLA%20ORIGINAL%20PENETR%C3%83%E2%80%9CMETRO.xlsx"),
        r("data/qt/assets/certificados/PLANTILLA%20ORIGINAL%20PHMETRO.xlsx"),
        r("data/qt/assets/certificados/PLANTILLA%20ORIGINAL%20REFRACTOMETRO.xlsx"),
        r("data/qt/assets/certificados/PLANTILLA%20ORIGINAL%20TERMOHIGROMETRO.xlsx"),
        r("data/qt/assets/certificados/PLANTILLA%20ORIGINAL%20TERMOMETRO%20DE%20PUNZON.xlsx"),
        r("data/qt/assets/certificados/PLANTILLA%20ORIGINAL%20TERMOMETRO%20INFRARROJO.xlsx"),
    };
}

// Files are readable and writable by the owner alone; folders also need the owner's execute bit so
// they can be entered.
const QFile::Permissions kSoloDueno = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions kCarpetaSoloDueno = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A name with "\" already turned into "/": not empty, not from the root, no drive or stream
// (":"), no empty, "." or ".." component.
bool rutaAdmisible(const QString& nombre) {
    // ":" anywhere is refused, which covers drive forms such as "C:x" and stream forms such as
    // "a.dll:s".
    if (nombre.isEmpty() || nombre.startsWith(u'/') || nombre.contains(u':')) return false;
    // Splitting catches "data//x" (an empty part) and "data/../x" (a ".." part); a trailing "/"
    // never reaches here because the caller skips such names.
    for (const QStringView parte : QStringView(nombre).split(u'/')) {
        if (parte.isEmpty() || parte == u"." || parte == u"..") return false;
    }
    return true;
}

// A plain file entry: not encrypted, and not a link, device, pipe, socket or folder by the
// attributes its maker wrote (Unix file kinds; the DOS folder and reparse-point bits).
bool entradaPlana(zip_t* zip, zip_uint64_t indice) {
    zip_stat_t estado;
    zip_stat_init(&estado);
    // An entry whose details cannot be read is refused, not assumed plain.
    if (zip_stat_index(zip, indice, 0, &estado) != 0) return false;
    // The encryption method is looked at only when libzip marks it valid.
    if ((estado.valid & ZIP_STAT_ENCRYPTION_METHOD) && estado.encryption_method != ZIP_EM_NONE) return false;
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(zip, indice, 0, &sistema, &atributos) != 0) return false;
    constexpr zip_uint32_t kTipoUnix = 0170000;
    constexpr zip_uint32_t kArchivoUnix = 0100000;
    if (sistema == ZIP_OPSYS_UNIX) {
        // A Unix maker keeps the file mode in the upper 16 bits. A type of 0 (none recorded) or
        // 0100000 (regular file) passes; a link's 0120000 or a folder's 0040000 does not.
        const zip_uint32_t tipo = (atributos >> 16) & kTipoUnix;
        if (tipo != 0 && tipo != kArchivoUnix) return false;
    }
    // The DOS folder and reparse-point bits are tested whatever system wrote the entry.
    constexpr zip_uint32_t kCarpetaDos = 0x10;
    constexpr zip_uint32_t kPuntoReparseDos = 0x400;
    return (atributos & (kCarpetaDos | kPuntoReparseDos)) == 0;
}

// zip_discard closes the archive without writing anything back; it is opened read-only.
struct CerrarZip {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct CerrarArchivoZip {
    void operator()(zip_file_t* archivo) const { zip_fclose(archivo); }
};

// The folders of `relativa` (a listed path) under `carpeta`, created owner-only; one that exists
// must be a real folder.
void crearCarpetasDe(const QString& carpeta, const QString& relativa) {
    // Every part except the last is a folder. For "data/qt/platforms/qwindows.dll" this makes
    // carpeta/data, then data/qt, then data/qt/platforms, one level at a time, so each level is
    // checked before the next is built under it.
    const QStringList partes = relativa.split(u'/');
    QString ruta = carpeta;
    for (qsizetype i = 0; i + 1 < partes.size(); ++i) {
        ruta += u'/' + partes[i];
        const QFileInfo info(ruta);
        // A link, or a file sitting where a folder is needed, stops unpacking rather than being
        // written through.
        if (info.isSymLink() || (info.exists() && !info.isDir())) {
            throw Fallo(QStringLiteral("No se pudo preparar la carpeta ") + relativa);
        }
        if (!info.exists() && !QDir().mkdir(ruta, kCarpetaSoloDueno)) {
            throw Fallo(QStringLiteral("No se pudo crear la carpeta ") + QDir::toNativeSeparators(ruta));
        }
    }
}

// A failed flush raises Fallo; after a successful one the handle is passed to the platform layer
// to reach the disk.
void aDisco(QFile& archivo) {
    if (!archivo.flush()) throw Fallo(QStringLiteral("No se pudo escribir ") + archivo.fileName() + QStringLiteral(": ") + archivo.errorString());
    plataforma::forzarADisco(archivo.handle());
}

Fallo cambiado(const QString& ruta) {
    return Fallo(QStringLiteral("Los archivos preparados de la actualización cambiaron: ") + ruta);
}

}  // namespace

// Built once. The vector is never changed, so pointers to its elements, which desempaquetarPaquete
// keeps in a hash, stay valid.
const std::vector<RutaPaquete>& rutasPaquete() {
    static const std::vector<RutaPaquete> rutas = construirRutas();
    return rutas;
}

QString minusculasAscii(QString texto) {
    for (QChar& c : texto) {
        // Only 'A'..'Z' move, by the fixed distance to 'a'; every other character is left as it
        // is.
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return texto;
}

void crearCarpetaPreparacion(const QString& ruta) {
    const QFileInfo info(ruta);
    // mkpath creates any missing parents. mkdir fails when `ruta` already exists, so a leftover
    // folder is refused, not reused.
    if (!QDir().mkpath(info.absolutePath()) || !QDir().mkdir(ruta, kCarpetaSoloDueno)) {
        throw Fallo(QStringLiteral("No se pudo crear la carpeta de la actualización: ") + QDir::toNativeSeparators(ruta));
    }
}

Manifiesto desempaquetarPaquete(int descriptor, const QString& carpeta, const LimitesPaquete& limites) {
    FILE* flujo = plataforma::flujoDeLectura(descriptor);
    if (flujo == nullptr) {
        throw Fallo(QStringLiteral("No se pudo leer el paquete descargado."));
    }
    zip_error_t error;
    zip_error_init(&error);
    // Start 0 and length -1 read the whole stream. If the source cannot be made, the stream is
    // closed here because nothing else owns it yet.
    zip_source_t* fuente = zip_source_filep_create(flujo, 0, -1, &error);
    if (fuente == nullptr) {
        std::fclose(flujo);
        zip_error_fini(&error);
        throw Fallo(QStringLiteral("No se pudo leer el paquete descargado."));
    }
    // When the open succeeds the archive owns the source; when it fails the source must be freed
    // by hand, as the next lines do.
    std::unique_ptr<zip_t, CerrarZip> zip(zip_open_from_source(fuente, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(fuente);
        throw Fallo(QStringLiteral("No se pudo leer el directorio del ZIP."));
    }
    const zip_int64_t entradas = zip_get_num_entries(zip.get(), 0);
    // Both an empty directory (0) and a read error (-1) end here.
    if (entradas <= 0) throw Fallo(QStringLiteral("El ZIP no contiene archivos."));

    QHash<QString, const RutaPaquete*> permitidas;
    for (const RutaPaquete& ruta : rutasPaquete()) permitidas.insert(minusculasAscii(ruta.ruta), &ruta);

    Manifiesto manifiesto;
    QSet<QString> vistas;
    int archivos = 0;
    qint64 total = 0;
    // One 64 KiB buffer is reused for every entry.
    std::vector<char> bufer(64 * 1024);
    for (zip_int64_t i = 0; i < entradas; ++i) {
        const auto indice = static_cast<zip_uint64_t>(i);
        const char* crudo = zip_get_name(zip.get(), indice, 0);
        // A missing name becomes empty, and rutaAdmisible refuses empty names.
        QString nombre = QString::fromUtf8(crudo ? crudo : "");
        nombre.replace(u'\\', u'/');
        // Folder entries are skipped before counting, so they use up neither the entry limit nor
        // an allow-list slot.
        if (nombre.endsWith(u'/')) continue;
        // The count is taken before any other check. With a limit of 100, the 101st file entry
        // fails even if its name would also be refused.
        if (++archivos > limites.entradas) throw Fallo(QStringLiteral("El ZIP contiene demasiados archivos."));
        if (!rutaAdmisible(nombre)) throw Fallo(QStringLiteral("El ZIP contiene una ruta no permitida: ") + nombre);
        // Duplicates are found without regard to ASCII case, so "Qt6Core.dll" and "qt6core.dll" in
        // one ZIP count as the same file.
        const QString clave = minusculasAscii(nombre);
        if (vistas.contains(clave)) throw Fallo(QStringLiteral("El ZIP contiene archivos duplicados: ") + nombre);
        vistas.insert(clave);
        const RutaPaquete* listada = permitidas.value(clave);
        if (listada == nullptr) throw Fallo(QStringLiteral("El ZIP contiene un archivo no autorizado: ") + nombre);
        if (!entradaPlana(zip.get(), indice)) throw Fallo(QStringLiteral("El ZIP contiene una entrada no permitida: ") + nombre);

        const std::unique_ptr<zip_file_t, CerrarArchivoZip> entrada(zip_fopen_index(zip.get(), indice, 0));
        if (!entrada) throw Fallo(QStringLiteral("No se pudo leer del ZIP: ") + nombre);
        // The listed spelling is used, not the ZIP's, so a differently cased name in the ZIP still
        // lands at the expected path.
        crearCarpetasDe(carpeta, listada->ruta);
        QFile destino(carpeta + u'/' + listada->ruta);
        // New only: an existing name (a link among them) is never opened.
        if (!destino.open(QIODevice::WriteOnly | QIODevice::NewOnly, kSoloDueno)) {
            throw Fallo(QStringLiteral("No se pudo escribir ") + listada->ruta + QStringLiteral(": ") + destino.errorString());
        }
        // Only bytes that are written are hashed, so the digest always matches the file.
        QCryptographicHash sha(QCryptographicHash::Sha256);
        qint64 bytes = 0;
        for (;;) {
            const zip_int64_t leidos = zip_fread(entrada.get(), bufer.data(), bufer.size());
            if (leidos < 0) throw Fallo(QStringLiteral("El ZIP está dañado: ") + nombre);
            if (leidos == 0) break;
            bytes += leidos;
            // The size comes from the bytes actually inflated; header sizes are never trusted.
            if (bytes > limites.bytesEntrada) throw Fallo(QStringLiteral("El archivo supera el tamaño permitido: ") + nombre);
            // Past the total nothing more is written; the entry is still read to its end (or
            // its own limit), as the entry's limit is checked before the total.
            if (total + bytes > limites.bytesTotales) continue;
            const QByteArrayView trozo(bufer.data(), leidos);
            sha.addData(trozo);
            if (destino.write(trozo.data(), trozo.size()) != trozo.size()) {
                throw Fallo(QStringLiteral("No se pudo escribir ") + listada->ruta + QStringLiteral(": ") + destino.errorString());
            }
        }
        // Example: bytesTotales 300, earlier total 250, this entry 80 bytes. Writing stops once
        // 250 + bytes passes 300, the entry is read out, the total reaches 330, and Fallo is
        // raised.
        total += bytes;
        if (total > limites.bytesTotales) {
            throw Fallo(QStringLiteral("El contenido descomprimido del ZIP supera el límite permitido."));
        }
        // The file is forced to disk before it is recorded; the digest is stored as lower-case
        // hex.
        aDisco(destino);
        destino.close();
        manifiesto.push_back({listada->ruta, bytes, sha.result().toHex()});
    }

    // Missing required paths are gathered in rutasPaquete order so one message names them all.
    QStringList faltan;
    for (const RutaPaquete& ruta : rutasPaquete()) {
        if (ruta.requerida && !vistas.contains(minusculasAscii(ruta.ruta))) faltan << ruta.ruta;
    }
    if (!faltan.isEmpty()) {
        throw Fallo(QStringLiteral("El paquete está incompleto. Faltan archivos: ") + faltan.join(QStringLiteral(", ")));
    }
    return manifiesto;
}

void escribirManifiesto(const QString& carpeta, const Manifiesto& manifiesto) {
    QByteArray texto;
    for (const ArchivoPreparado& archivo : manifiesto) {
        // Each line reads "<hex sha256>\t<bytes>\t<path>" with "/" turned into "\".
        texto += archivo.sha256 + '\t' + QByteArray::number(archivo.bytes) + '\t' +
                 QString(archivo.ruta).replace(u'/', u'\\').toUtf8() + '\n';
    }
    QFile salida(carpeta + u'/' + QString::fromLatin1(kNombreManifiesto));
    // New-only: an existing manifest file makes this fail, as does a short write.
    if (!salida.open(QIODevice::WriteOnly | QIODevice::NewOnly, kSoloDueno) || salida.write(texto) != texto.size()) {
        throw Fallo(QStringLiteral("No se pudo escribir el manifiesto de la actualización: ") + salida.errorString());
    }
    aDisco(salida);
}

void comprobarManifiesto(const QString& carpeta, const Manifiesto& manifiesto) {
    QHash<QString, const ArchivoPreparado*> porRuta;
    // Lookups use the exact listed spelling, which is what desempaquetarPaquete wrote.
    for (const ArchivoPreparado& archivo : manifiesto) porRuta.insert(archivo.ruta, &archivo);
    const QDir raiz(carpeta);
    QSet<QString> encontrados;
    // Hidden and system entries are included, and subfolders are walked recursively, so nothing
    // under the folder escapes the check.
    QDirIterator recorrido(carpeta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
    while (recorrido.hasNext()) {
        const QFileInfo info(recorrido.next());
        const QString relativa = raiz.relativeFilePath(info.filePath());
        // Links are refused before the folder test, so a linked folder is never skipped over.
        if (info.isSymLink()) throw cambiado(relativa);
        if (info.isDir()) continue;
        // The manifest is skipped only at the root, where its relative path equals its bare name.
        if (relativa == QLatin1String(kNombreManifiesto)) continue;
        // Anything that is not a plain file, or is not in the manifest, counts as a change.
        if (!info.isFile() || !porRuta.contains(relativa)) throw cambiado(relativa);
        encontrados.insert(relativa);
    }
    for (const ArchivoPreparado& archivo : manifiesto) {
        // Each listed file must have been seen in the walk, open for reading, and match both its
        // recorded size and its digest; a read failure during hashing also counts as a change.
        if (!encontrados.contains(archivo.ruta)) throw cambiado(archivo.ruta);
        QFile leido(raiz.filePath(archivo.ruta));
        QCryptographicHash sha(QCryptographicHash::Sha256);
        if (!leido.open(QIODevice::ReadOnly) || leido.size() != archivo.bytes || !sha.addData(&leido) ||
            sha.result().toHex() != archivo.sha256) {
            throw cambiado(archivo.ruta);
        }
    }
}

}  // namespace korvan
