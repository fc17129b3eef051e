/*
 * Supplies the PowerShell installer that runs after the application exits, together with the names
 * and the command line that tie it to one update. NombresInstalacion::para derives every path and
 * the token from the staging folder and a few numbers. textoScriptInstalador gives the script
 * text, and argumentosInstalador passes each name as the matching named parameter, so these three
 * must agree with the script's param block. The script signals its start by writing the ready
 * file. The restarted application proves its own start by writing the token to the confirmation
 * file, both of which reach it through environment variables.
 */
#include "services/actualizacion/instalador_windows.h"


#include <QDir>
#include <QFileInfo>

namespace korvan {

namespace {

// Every value comes in as a parameter. Steps: the ready file; then, protected, the transcript,
// the wait on the old process (by the handle taken before the ready file was written, so its id
// cannot meanwhile name another process), the staged files against the manifest, backup,
// installation, version check, start of the new version and its confirmation, its window, a
// stability wait and the clean-up; any failure stops the new version and restores the backup.
const char kScript[] = R"PS1(param(
    [Parameter(Mandatory = $true)][int]$ProcesoObjetivo,
    [Parameter(Mandatory = $true)][string]$CarpetaPreparacion,
    [Parameter(Mandatory = $true)][string]$CarpetaRespaldo,
    [Parameter(Mandatory = $true)][string]$CarpetaInstalacion,
    [Parameter(Mandatory = $true)][string]$Ejecutable,
    [Parameter(Mandatory = $true)][string]$ArchivoConfirmacion,
    [Parameter(Mandatory = $true)][string]$ArchivoLog,
    [Parameter(Mandatory = $true)][string]$ArchivoListo,
    [Parameter(Mandatory = $true)][string]$Token,
    [Parameter(Mandatory = $true)][string]$VersionObjetivo
)
$ErrorActionPreference = 'Stop'

$archivos = @()
$nuevoProceso = $null
$instalacionIniciada = $false

function Get-Sha256([string]$ruta) {
    return (Get-FileHash -LiteralPath $ruta -Algorithm SHA256).Hash
}

# Copies over the destination (creating its folder); true when both digests agree.
function Copy-Verificado([string]$origen, [string]$destino) {
    [System.IO.Directory]::CreateDirectory([System.IO.Path]::GetDirectoryName($destino)) | Out-Null
    [System.IO.File]::Copy($origen, $destino, $true)
    return ((Get-Sha256 $origen) -eq (Get-Sha256 $destino))
}

function Remove-Temporales {
    Remove-Item -LiteralPath $CarpetaRespaldo -Recurse -Force -ErrorAction SilentlyContinue
    Remove-Item -LiteralPath $CarpetaPreparacion -Recurse -Force -ErrorAction SilentlyContinue
    Remove-Item -LiteralPath $ArchivoConfirmacion -Force -ErrorAction SilentlyContinue
}

$procesoAnterior = $null
try {
    $procesoAnterior = [System.Diagnostics.Process]::GetProcessById($ProcesoObjetivo)
    $null = $procesoAnterior.Handle
} catch {
    $procesoAnterior = $null
}

try {
    $inicio = 'PowerShell inició el instalador: ' + (Get-Date).ToString('o')
    [System.IO.File]::WriteAllText($ArchivoListo, $inicio, (New-Object System.Text.UTF8Encoding $false))
} catch {
    exit 91
}

try {
    Start-Transcript -LiteralPath $ArchivoLog -Append | Out-Null

    if ($null -ne $procesoAnterior) {
        while (-not $procesoAnterior.WaitForExit(500)) { }
    } else {
        # No handle could be taken: the process is looked for by its id.
        while ($null -ne (Get-Process -Id $ProcesoObjetivo -ErrorAction SilentlyContinue)) {
            Start-Sleep -Milliseconds 500
        }
    }

    $CarpetaPreparacion = (Get-Item -LiteralPath $CarpetaPreparacion -Force).FullName.TrimEnd('\')
    $manifiesto = Join-Path $CarpetaPreparacion 'korvan_manifiesto.txt'
    $archivos = @(Get-ChildItem -LiteralPath $CarpetaPreparacion -Recurse -File -Force |
        Where-Object { $_.FullName -ne $manifiesto })
    if ($archivos.Count -eq 0) {
        throw 'El paquete no contiene archivos.'
    }
    $enlaces = @(Get-ChildItem -LiteralPath $CarpetaPreparacion -Recurse -Force |
        Where-Object { $_.Attributes -band [System.IO.FileAttributes]::ReparsePoint })
    if ($enlaces.Count -gt 0) {
        throw ('El paquete preparado no coincide con su manifiesto: ' + $enlaces[0].FullName)
    }

    $esperados = @{}
    foreach ($linea in [System.IO.File]::ReadAllLines($manifiesto, [System.Text.Encoding]::UTF8)) {
        if ($linea -eq '') { continue }
        $partes = $linea -split "`t", 3
        $esperados[$partes[2]] = $partes
    }
    $relativas = @()
    foreach ($archivo in $archivos) {
        $relativa = $archivo.FullName.Substring($CarpetaPreparacion.Length).TrimStart('\')
        $datos = $esperados[$relativa]
        if ($null -eq $datos -or $archivo.Length -ne [int64]$datos[1] -or (Get-Sha256 $archivo.FullName) -ne $datos[0]) {
            throw ('El paquete preparado no coincide con su manifiesto: ' + $relativa)
        }
        $relativas += $relativa
    }
    if ($relativas.Count -ne $esperados.Count) {
        throw 'El paquete preparado no coincide con su manifiesto: faltan archivos.'
    }

    if (Test-Path -LiteralPath $CarpetaRespaldo) {
        throw ('La carpeta de respaldo ya existe: ' + $CarpetaRespaldo)
    }
    [System.IO.Directory]::CreateDirectory($CarpetaRespaldo) | Out-Null

    foreach ($relativa in $relativas) {
        $destino = Join-Path $CarpetaInstalacion $relativa
        if (Test-Path -LiteralPath $destino -PathType Leaf) {
            if (-not (Copy-Verificado $destino (Join-Path $CarpetaRespaldo $relativa))) {
                throw ('El respaldo no pudo verificarse: ' + $relativa)
            }
            Write-Output ('Respaldo verificado: ' + $relativa)
        }
    }
    Write-Output 'Todos los respaldos fueron verificados.'

    $instalacionIniciada = $true

    foreach ($relativa in $relativas) {
        $destino = Join-Path $CarpetaInstalacion $relativa
        if (-not (Copy-Verificado (Join-Path $CarpetaPreparacion $relativa) $destino)) {
            throw ('No se pudo verificar el archivo instalado: ' + $relativa)
        }
        Write-Output ('Archivo instalado y verificado: ' + $relativa)
    }
    Write-Output 'Todos los archivos fueron instalados y verificados.'

    $versionPaquete = [System.Diagnostics.FileVersionInfo]::GetVersionInfo((Join-Path $CarpetaPreparacion 'korvan_app.exe')).ProductVersion
    $versionInstalada = [System.Diagnostics.FileVersionInfo]::GetVersionInfo($Ejecutable).ProductVersion
    if ($versionPaquete -ne $VersionObjetivo) {
        throw ('Versión del paquete incorrecta: ' + $versionPaquete + '. Esperada: ' + $VersionObjetivo)
    }
    if ($versionInstalada -ne $VersionObjetivo) {
        throw ('Versión instalada incorrecta: ' + $versionInstalada + '. Esperada: ' + $VersionObjetivo)
    }
    Write-Output ('Versión instalada verificada: ' + $versionInstalada)

    $env:KORVAN_UPDATE_CONFIRM_FILE = $ArchivoConfirmacion
    $env:KORVAN_UPDATE_TOKEN = $Token

    $nuevoProceso = Start-Process -FilePath $Ejecutable -WorkingDirectory $CarpetaInstalacion -WindowStyle Normal -PassThru
    Write-Output ('KORVAN iniciado. PID: ' + $nuevoProceso.Id)

    $confirmado = $false
    for ($i = 0; $i -lt 240; $i++) {
        Start-Sleep -Milliseconds 500
        if ((Test-Path -LiteralPath $ArchivoConfirmacion -PathType Leaf) -and
            ([System.IO.File]::ReadAllText($ArchivoConfirmacion).Trim() -ceq $Token)) {
            $confirmado = $true
            break
        }
        $nuevoProceso.Refresh()
        if ($nuevoProceso.HasExited) {
            throw 'KORVAN se cerró antes de confirmar el arranque.'
        }
    }
    if (-not $confirmado) {
        throw 'KORVAN no confirmó el arranque en 120 segundos.'
    }
    Write-Output 'Confirmación inicial recibida.'

    try {
        Add-Type -Namespace Korvan -Name KorvanWindowApi -MemberDefinition @'
[DllImport("user32.dll")] public static extern bool ShowWindowAsync(IntPtr hWnd, int nCmdShow);
[DllImport("user32.dll")] public static extern bool SetForegroundWindow(IntPtr hWnd);
'@
    } catch { }

    $ventanaMostrada = $false
    for ($i = 0; $i -lt 60; $i++) {
        $nuevoProceso.Refresh()
        if ($nuevoProceso.HasExited) {
            throw 'KORVAN se cerró después de confirmar el arranque.'
        }
        $ventana = $nuevoProceso.MainWindowHandle
        if ($ventana -ne [IntPtr]::Zero) {
            try {
                [Korvan.KorvanWindowApi]::ShowWindowAsync($ventana, 9) | Out-Null
                [Korvan.KorvanWindowApi]::SetForegroundWindow($ventana) | Out-Null
            } catch { }
            Write-Output ('Ventana principal detectada y mostrada. Handle: ' + $ventana)
            $ventanaMostrada = $true
            break
        }
        Start-Sleep -Milliseconds 500
    }
    if (-not $ventanaMostrada) {
        throw 'KORVAN inició como proceso, pero Windows no detectó su ventana principal. Se restaurará la versión anterior.'
    }

    for ($i = 0; $i -lt 30; $i++) {
        Start-Sleep -Milliseconds 500
        $nuevoProceso.Refresh()
        if ($nuevoProceso.HasExited) {
            throw 'KORVAN se cerró después de confirmar el arranque.'
        }
    }
    $nuevoProceso.Refresh()
    if ($nuevoProceso.HasExited) {
        throw 'KORVAN no permaneció abierto después de la actualización.'
    }

    Write-Output 'Actualización confirmada y proceso estable.'
    Remove-Temporales
}
catch {
    Write-Warning ('Falló la actualización: ' + $_)

    if ($null -ne $nuevoProceso) {
        $nuevoProceso.Refresh()
        if (-not $nuevoProceso.HasExited) {
            try { $nuevoProceso.Kill() } catch { }
        }
        for ($i = 0; $i -lt 30; $i++) {
            $nuevoProceso.Refresh()
            if ($nuevoProceso.HasExited) { break }
            Start-Sleep -Milliseconds 500
        }
        $nuevoProceso.Refresh()
        if (-not $nuevoProceso.HasExited) {
            throw 'No se pudo cerrar la versión nueva. Se conserva el respaldo para evitar una restauración insegura.'
        }
    }

    $restauracionCorrecta = $true
    if ($instalacionIniciada) {
        foreach ($relativa in $relativas) {
            try {
                $destino = Join-Path $CarpetaInstalacion $relativa
                $copia = Join-Path $CarpetaRespaldo $relativa
                if (Test-Path -LiteralPath $copia -PathType Leaf) {
                    if (-not (Copy-Verificado $copia $destino)) {
                        $restauracionCorrecta = $false
                        Write-Warning ('No se verificó la restauración: ' + $relativa)
                    }
                } elseif (Test-Path -LiteralPath $destino -PathType Leaf) {
                    Remove-Item -LiteralPath $destino -Force
                    if (Test-Path -LiteralPath $destino) {
                        $restauracionCorrecta = $false
                    }
                }
            } catch {
                $restauracionCorrecta = $false
                Write-Warning ('Error restaurando ' + $relativa + ' : ' + $_)
            }
        }
    }

    if ($restauracionCorrecta) {
        Write-Output 'Restauración verificada correctamente.'
        if (Test-Path -LiteralPath $Ejecutable -PathType Leaf) {
            try {
                Start-Process -FilePath $Ejecutable -WorkingDirectory $CarpetaInstalacion -WindowStyle Normal
            } catch {
                Write-Warning ('No se pudo iniciar la versión anterior: ' + $_)
            }
        }
        Remove-Temporales
    } else {
        Write-Warning 'LA RESTAURACIÓN NO SE PUDO VERIFICAR.'
        Write-Warning ('Se conserva el respaldo en: ' + $CarpetaRespaldo)
        Write-Warning ('Se conservan los archivos temporales en: ' + $CarpetaPreparacion)
        Write-Warning 'No se iniciará automáticamente una instalación posiblemente incompleta.'
    }
}
finally {
    try { Stop-Transcript | Out-Null } catch { }
}
)PS1";

// Gives lowercase hex without leading zeros: 255 gives "ff" and 4096 gives "1000".
QString aleatorioHex(quint32 valor) { return QString::number(valor, 16); }

}  // namespace

// All hand-over names come from one id. With milisegundos 1000 and aleatorio 7 the id is "1000_7",
// and the files sit next to the staging folder as korvan_instalar_1000_7.ps1,
// korvan_instalacion_1000_7.log, korvan_inicio_1000_7.txt and korvan_confirmacion_1000_7.txt.
NombresInstalacion NombresInstalacion::para(const QString& preparacion, qint64 milisegundos, quint32 aleatorio, quint32 token) {
    NombresInstalacion n;
    // Joining the two numbers with "_" keeps two runs in the same millisecond apart through the
    // random part.
    n.id = QString::number(milisegundos) + u'_' + QString::number(aleatorio);
    n.preparacion = preparacion;
    // The backup folder sits beside the staging folder. The script refuses to go on if it already
    // exists, and copies into it, verified by SHA-256, every installed file the package will
    // replace before any is overwritten. On failure it restores from the backup and deletes
    // installed files that had none, and it removes the folder only after success or a verified
    // restoration.
    n.respaldo = preparacion + QStringLiteral("_respaldo");
    // This is the folder that holds the staging folder: for "C:/T/korvan_update_5_6" it is "C:/T".
    const QDir carpeta = QFileInfo(preparacion).dir();
    // escribirScript creates this path as a new file, so a clash with an existing file fails
    // instead of replacing it.
    n.script = carpeta.filePath(QStringLiteral("korvan_instalar_") + n.id + QStringLiteral(".ps1"));
    // The script appends its transcript here, from just after the ready file to the end, on
    // success or failure.
    n.log = carpeta.filePath(QStringLiteral("korvan_instalacion_") + n.id + QStringLiteral(".log"));
    // The script writes this UTF-8 file before anything else and exits with code 91 if it cannot.
    // The service treats the file's mere existence as the script's start.
    n.listo = carpeta.filePath(QStringLiteral("korvan_inicio_") + n.id + QStringLiteral(".txt"));
    // The restarted application writes the token here. The script looks every 500 ms, at most 240
    // times (120 s), and needs the trimmed text to equal the token exactly, case included. The
    // file is removed with the other temporaries.
    n.confirmacion = carpeta.filePath(QStringLiteral("korvan_confirmacion_") + n.id + QStringLiteral(".txt"));
    // The token reaches the new version through KORVAN_UPDATE_TOKEN, and the confirmation path
    // through KORVAN_UPDATE_CONFIRM_FILE.
    n.token = aleatorioHex(token);
    return n;
}

const QString& textoScriptInstalador() {
    // The text is decoded once as UTF-8, since the script's messages hold non-ASCII letters. The
    // static lives for the whole process, so the returned reference stays valid.
    static const QString texto = QString::fromUtf8(kScript);
    return texto;
}

// Builds the script host's command line; each named argument fills one mandatory script parameter.
// The script waits for procesoObjetivo to exit before touching files, uses the executable's own
// folder as the installation folder, and requires the ProductVersion of both the staged
// korvan_app.exe and the installed executable to equal versionObjetivo.
QStringList argumentosInstalador(const NombresInstalacion& nombres, qint64 procesoObjetivo, const QString& ejecutable,
                                 const QString& versionObjetivo) {
    // Native separators matter because the script trims "\" from the staging path and cuts each
    // file's full path after it. The relative names it compares with the manifest's third
    // tab-separated column therefore use "\".
    const auto nativa = [](const QString& ruta) { return QDir::toNativeSeparators(ruta); };
    // -NoProfile keeps user profiles out, -NonInteractive makes a missing mandatory parameter an
    // error instead of a prompt, and -ExecutionPolicy Bypass lets the unsigned script file run.
    // Everything after the -File path goes to the script as its parameters; the token is not a
    // path, so it is passed unchanged.
    return {QStringLiteral("-NoLogo"),
            QStringLiteral("-NoProfile"),
            QStringLiteral("-NonInteractive"),
            QStringLiteral("-ExecutionPolicy"),
            QStringLiteral("Bypass"),
            QStringLiteral("-File"),
            nativa(nombres.script),
            QStringLiteral("-ProcesoObjetivo"),
            QString::number(procesoObjetivo),
            QStringLiteral("-CarpetaPreparacion"),
            nativa(nombres.preparacion),
            QStringLiteral("-CarpetaRespaldo"),
            nativa(nombres.respaldo),
            QStringLiteral("-CarpetaInstalacion"),
            nativa(QFileInfo(ejecutable).path()),
            QStringLiteral("-Ejecutable"),
            nativa(ejecutable),
            QStringLiteral("-ArchivoConfirmacion"),
            nativa(nombres.confirmacion),
            QStringLiteral("-ArchivoLog"),
            nativa(nombres.log),
            QStringLiteral("-ArchivoListo"),
            nativa(nombres.listo),
            QStringLiteral("-Token"),
            nombres.token,
            QStringLiteral("-VersionObjetivo"),
            versionObjetivo};
}

}  // namespace korvan
