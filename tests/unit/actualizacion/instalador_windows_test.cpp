// The installer script's text, the names of one installation, the script host's argument list
// and the package's list of paths.

#include "services/actualizacion/instalador_windows.h"
#include "services/actualizacion/paquete_actualizacion.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

namespace korvan {
namespace {

const QString& script() { return textoScriptInstalador(); }

// The parameter names of the script's parameter block, in order.
QStringList parametrosDelScript() {
    QStringList nombres;
    // The search for a newline, ")" and a newline finds where the parameter block closes. If it is
    // missing, fin is -1, left(0) is empty and the list comes back empty.
    const qsizetype fin = script().indexOf(QStringLiteral("\n)\n"));
    // Keeping the newline at fin lets the last parameter match too, since the pattern needs a
    // trailing newline even where no comma follows.
    const QString bloque = script().left(fin + 1);
    // Each match is a type's closing bracket, "$", a name, an optional comma and a newline, as in
    // "[string]$Token"; only the name is captured.
    static const QRegularExpression parametro(QStringLiteral(R"(\]\$(\w+),?\n)"));
    for (auto it = parametro.globalMatch(bloque); it.hasNext();) nombres << it.next().captured(1);
    return nombres;
}

// The script must begin with its parameter block, and the stop-on-error setting must be the
// block's very next statement.
TEST(InstaladorWindows, ElScriptSeDetieneAnteCualquierError) {
    EXPECT_TRUE(script().startsWith(QStringLiteral("param(")));
    // The first statement after the parameter block.
    const qsizetype fin = script().indexOf(QStringLiteral("\n)\n"));
    ASSERT_GT(fin, 0);
    // The offset fin + 3 skips the three characters of the closing newline, ")" and newline, so
    // the check lands on the first statement itself.
    EXPECT_TRUE(script().mid(fin + 3).startsWith(QStringLiteral("$ErrorActionPreference = 'Stop'\n")));
    // Nothing lowers it again, and every value is mandatory.
    EXPECT_EQ(script().count(QStringLiteral("$ErrorActionPreference")), 1);
    // The count covers only text before the closing parenthesis. Ten matches the ten names the
    // next test expects.
    EXPECT_EQ(script().left(fin).count(QStringLiteral("[Parameter(Mandatory = $true)]")), 10);
}

TEST(InstaladorWindows, ParametrosEnElOrdenDeLaInstalacionYArgumentosQueLosNombran) {
    const QStringList esperados = {"ProcesoObjetivo",     "CarpetaPreparacion", "CarpetaRespaldo", "CarpetaInstalacion",
                                   "Ejecutable",          "ArchivoConfirmacion", "ArchivoLog",      "ArchivoListo",
                                   "Token",               "VersionObjetivo"};
    EXPECT_EQ(parametrosDelScript(), esperados);

    // A user and a folder holding an apostrophe and typographic quotes: each value is one argument,
    // unchanged, never part of the script's text.
    const QString temporal = QStringLiteral("C:/Users/O'Brien \u201cQA\u201d/AppData/Local/Temp");
    const QString ejecutable = QStringLiteral("C:/Programas/KORVAN \u2019prueba\u2019/korvan_app.exe");
    const NombresInstalacion n =
        NombresInstalacion::para(temporal + QStringLiteral("/korvan_update_1767225600000_83412"), 1767225600001, 5, 255);
    const QStringList argumentos = argumentosInstalador(n, 4242, ejecutable, QStringLiteral("1.2.0+9"));
    // The count is seven fixed script-host arguments plus one name and one value for each of the
    // ten parameters, giving 27.
    ASSERT_EQ(argumentos.size(), 7 + 2 * esperados.size());
    // The file path goes through QDir::toNativeSeparators, so on Windows its forward slashes
    // become backslashes.
    EXPECT_EQ(argumentos.mid(0, 7), (QStringList{"-NoLogo", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                                 "-File", QDir::toNativeSeparators(n.script)}));
    QStringList nombres;
    QStringList valores;
    // From index 7 the list alternates "-Name" and value; mid(1) drops the leading dash so the
    // names compare directly with the parameter list.
    for (qsizetype i = 7; i < argumentos.size(); i += 2) {
        nombres << argumentos[i].mid(1);
        valores << argumentos[i + 1];
    }
    EXPECT_EQ(nombres, esperados);
    const auto nativa = [](const QString& r) { return QDir::toNativeSeparators(r); };
    // The installation folder is the executable's directory. The process id 4242 appears as
    // decimal text, and the token 255 as "ff".
    EXPECT_EQ(valores, (QStringList{"4242", nativa(n.preparacion), nativa(n.respaldo),
                                    nativa(QStringLiteral("C:/Programas/KORVAN \u2019prueba\u2019")), nativa(ejecutable),
                                    nativa(n.confirmacion), nativa(n.log), nativa(n.listo), "ff", "1.2.0+9"}));
    EXPECT_TRUE(valores[1].contains(QStringLiteral("O'Brien \u201cQA\u201d")));
    for (const QString& valor : valores) {
        // Values of two characters or fewer, such as "ff", are skipped. A match that short would
        // not show that a value had been written into the text.
        if (valor.size() > 2) {
            EXPECT_FALSE(script().contains(valor)) << valor.toStdString();
        }
    }
    // Neither the timestamp nor the folder prefix of this installation may appear in the script,
    // so the script text is the same for every installation.
    EXPECT_FALSE(script().contains(QStringLiteral("1767225600001")));
    EXPECT_FALSE(script().contains(QStringLiteral("korvan_update_")));
}

TEST(InstaladorWindows, NombresDeUnaInstalacion) {
    const NombresInstalacion n =
        NombresInstalacion::para(QStringLiteral("/tmp/u/korvan_update_1767225600000_83412"), 1767225600123, 2147483646, 0x0badcafe);
    // The id joins the timestamp and the number with an underscore.
    EXPECT_EQ(n.id, QStringLiteral("1767225600123_2147483646"));
    // The backup folder is the preparation path with "_respaldo" appended. The other files sit in
    // the preparation folder's parent and carry the id in their names.
    EXPECT_EQ(n.respaldo, QStringLiteral("/tmp/u/korvan_update_1767225600000_83412_respaldo"));
    EXPECT_EQ(n.script, QStringLiteral("/tmp/u/korvan_instalar_1767225600123_2147483646.ps1"));
    EXPECT_EQ(n.log, QStringLiteral("/tmp/u/korvan_instalacion_1767225600123_2147483646.log"));
    EXPECT_EQ(n.listo, QStringLiteral("/tmp/u/korvan_inicio_1767225600123_2147483646.txt"));
    EXPECT_EQ(n.confirmacion, QStringLiteral("/tmp/u/korvan_confirmacion_1767225600123_2147483646.txt"));
    // The token is the number in hexadecimal: 0x0badcafe gives "badcafe", and 0 gives "0".
    EXPECT_EQ(n.token, QStringLiteral("badcafe"));  // lower case, no leading zeros
    EXPECT_EQ(NombresInstalacion::para(QStringLiteral("/t/p"), 1, 0, 0).token, QStringLiteral("0"));
}

TEST(InstaladorWindows, CadaMensajeDelScript) {
    const char* mensajes[] = {
        "PowerShell inició el instalador: ",
        "El paquete no contiene archivos.",
        "El paquete preparado no coincide con su manifiesto: ",
        "El respaldo no pudo verificarse: ",
        "Respaldo verificado: ",
        "Todos los respaldos fueron verificados.",
        "No se pudo verificar el archivo instalado: ",
        "Archivo instalado y verificado: ",
        "Todos los archivos fueron instalados y verificados.",
        "Versión del paquete incorrecta: ",
        "Versión instalada incorrecta: ",
        "'. Esperada: '",
        "Versión instalada verificada: ",
        "KORVAN iniciado. PID: ",
        "KORVAN se cerró antes de confirmar el arranque.",
        "KORVAN no confirmó el arranque en 120 segundos.",
        "Confirmación inicial recibida.",
        "KorvanWindowApi",
        "ShowWindowAsync",
        "SetForegroundWindow",
        "KORVAN se cerró después de confirmar el arranque.",
        "Ventana principal detectada y mostrada. Handle: ",
        "KORVAN inició como proceso, pero Windows no detectó su ventana principal. Se restaurará la versión anterior.",
        "KORVAN no permaneció abierto después de la actualización.",
        "Actualización confirmada y proceso estable.",
        "Falló la actualización: ",
        "No se pudo cerrar la versión nueva. Se conserva el respaldo para evitar una restauración insegura.",
        "No se verificó la restauración: ",
        "Error restaurando ",
        "Restauración verificada correctamente.",
        "LA RESTAURACIÓN NO SE PUDO VERIFICAR.",
        "Se conserva el respaldo en: ",
        "Se conservan los archivos temporales en: ",
        "No se iniciará automáticamente una instalación posiblemente incompleta.",
        "$env:KORVAN_UPDATE_CONFIRM_FILE = $ArchivoConfirmacion",
        "$env:KORVAN_UPDATE_TOKEN = $Token",
        "exit 91",
        "Start-Transcript -LiteralPath $ArchivoLog -Append",
        "Stop-Transcript",
    };
    // The literals hold accented text in UTF-8, so fromUtf8 is needed for it to match the script's
    // characters.
    for (const char* m : mensajes) EXPECT_TRUE(script().contains(QString::fromUtf8(m))) << m;
}

// The order the script keeps: the old process's handle before the ready file, the wait before
// anything is touched, the manifest before the backup, the backup before installing, the version
// check before the new start.
TEST(InstaladorWindows, OrdenDeLosPasos) {
    const QStringList pasos = {
        "GetProcessById($ProcesoObjetivo)",
        "[System.IO.File]::WriteAllText($ArchivoListo",
        "Start-Transcript",
        "$procesoAnterior.WaitForExit(500)",
        "Get-Process -Id $ProcesoObjetivo",
        "'El paquete no contiene archivos.'",
        "'El paquete preparado no coincide con su manifiesto: '",
        "[System.IO.Directory]::CreateDirectory($CarpetaRespaldo)",
        "'Respaldo verificado: '",
        "$instalacionIniciada = $true",
        "'Archivo instalado y verificado: '",
        "'Versión instalada verificada: '",
        "Start-Process -FilePath $Ejecutable",
        "'Confirmación inicial recibida.'",
        "'Actualización confirmada y proceso estable.'",
        "'Falló la actualización: '",
        "if ($instalacionIniciada)",
        "Stop-Transcript",
    };
    // Each step must first appear after the furthest position seen so far.
    qsizetype anterior = -1;
    for (const QString& paso : pasos) {
        // indexOf finds the first occurrence, so a step that appears both early and late is judged
        // by its earliest place.
        const qsizetype posicion = script().indexOf(paso);
        EXPECT_GT(posicion, anterior) << paso.toStdString();
        // Taking the maximum means a missing step (-1) fails only its own check and does not relax
        // the order for the steps after it.
        anterior = std::max(anterior, posicion);
    }
}

TEST(PaqueteActualizacion, ListaDeRutasPermitidasYRequeridas) {
    const auto& rutas = rutasPaquete();
    // Each of the 36 entries is checked on its own, and the set below checks them together.
    EXPECT_EQ(rutas.size(), 36u);
    QStringList requeridas;
    QSet<QString> distintas;
    for (const RutaPaquete& r : rutas) {
        if (r.requerida) requeridas << r.ruta;
        // Lowering ASCII letters before inserting into the set means that two paths differing only
        // in ASCII case would count once and fail the 36 check.
        distintas.insert(minusculasAscii(r.ruta));
        // Every path must be relative and use forward slashes only, with no drive or stream colon.
        EXPECT_TRUE(r.ruta.front() != u'/' && !r.ruta.contains(u'\\') && !r.ruta.contains(u':')) << r.ruta.toStdString();
    }
    EXPECT_EQ(distintas.size(), 36);
    EXPECT_EQ(requeridas.size(), 8);
    // The order the incomplete-package message follows.
    EXPECT_EQ(requeridas.mid(0, 5), (QStringList{"korvan_app.exe", "Qt6Core.dll", "sqlite3.dll", "data/app.so", "data/icudtl.dat"}));
    // The three required paths after the first five must all lie under "data/qt/".
    for (const QString& r : requeridas.mid(5)) EXPECT_TRUE(r.startsWith(QStringLiteral("data/qt/"))) << r.toStdString();
    // The three templates with the encoded sequence, as published.
    int codificadas = 0;
    // The sequence is compared as literal percent-encoded text, not decoded.
    for (const RutaPaquete& r : rutas) codificadas += r.ruta.contains(QStringLiteral("%C3%83%E2%80%9C")) ? 1 : 0;
    EXPECT_EQ(codificadas, 3);
}

TEST(PaqueteActualizacion, MinusculasSoloAscii) {
    // Only the letters A to Z are changed; digits, "_" and "." pass through.
    EXPECT_EQ(minusculasAscii(QStringLiteral("KORVAN_APP.EXE")), QStringLiteral("korvan_app.exe"));
    EXPECT_EQ(minusculasAscii(QStringLiteral("%C3%83%E2")), QStringLiteral("%c3%83%e2"));
    // The Kelvin sign and a dotted capital I are not letters of an allowed path.
    EXPECT_EQ(minusculasAscii(QStringLiteral("\u212Aorvan_app.exe")), QStringLiteral("\u212Aorvan_app.exe"));
    EXPECT_EQ(minusculasAscii(QStringLiteral("\u0130CUDTL")), QStringLiteral("\u0130cudtl"));
    // Accented capitals outside ASCII come back unchanged.
    EXPECT_EQ(minusculasAscii(QStringLiteral("ÁÉ")), QStringLiteral("ÁÉ"));
}

}  // namespace
}  // namespace korvan
