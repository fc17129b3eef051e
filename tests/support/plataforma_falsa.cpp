/*
 * Implements the scripted platform services: network state, file dialogs answered from a queue, an
 * in-memory secure store with failures on demand and optional deferral, a print recorder and a
 * process recorder. PlataformaFalsa's constructor registers each of them in one
 * ServiciosPlataforma. Tests keep the shared pointers, set the public fields before the code under
 * test calls, and read the recorded calls and values afterwards.
 */
#include "plataforma_falsa.h"

#include "utils/guarda.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace korvan::pruebas {

void EstadoRedFalso::establecer(bool hayRed) {
    // A repeated value emits nothing, so listeners see only real changes.
    if (hayRed == _hayRed) return;
    _hayRed = hayRed;
    Q_EMIT cambio(hayRed);
}

QStringList SelectorArchivosFalso::siguiente() {
    // A pending fallo takes precedence over the queue and is reset before the throw, so only one
    // dialog fails and the queued answers stay for later ones.
    if (fallo) {
        const QString mensaje = *fallo;
        fallo.reset();
        throw Fallo(mensaje);
    }
    // An empty queue gives an empty list, which the single-file dialogs turn into nullopt.
    if (respuestas.empty()) return {};
    QStringList r = respuestas.front();
    respuestas.pop_front();
    return r;
}

QCoro::Task<std::optional<QString>> SelectorArchivosFalso::abrirArchivo(QString titulo, QStringList extensiones) {
    // The call is recorded before the answer is taken, so failed and cancelled dialogs appear in
    // llamadas too.
    llamadas.push_back({QStringLiteral("abrir"), titulo, {}, extensiones});
    const QStringList r = siguiente();
    if (r.isEmpty()) co_return std::nullopt;
    co_return r.first();
}

QCoro::Task<QStringList> SelectorArchivosFalso::abrirArchivos(QString titulo, QStringList extensiones) {
    llamadas.push_back({QStringLiteral("abrirVarios"), titulo, {}, extensiones});
    co_return siguiente();
}

QCoro::Task<std::optional<QString>> SelectorArchivosFalso::guardarArchivo(QString titulo, QString nombreSugerido,
                                                                          QStringList extensiones) {
    llamadas.push_back({QStringLiteral("guardar"), titulo, nombreSugerido, extensiones});
    const QStringList r = siguiente();
    if (r.isEmpty()) co_return std::nullopt;
    co_return r.first();
}

void AlmacenSeguroMemoria::comprobarEscritura() {
    // With a value of 2, two writes pass and the third and every later one throw; the throw comes
    // before escrituras is incremented, so those writes are not counted.
    if (escriturasHastaElCorte) {
        if (*escriturasHastaElCorte <= 0) throw plataforma::ErrorAlmacenSeguro("Almacén seguro: el proceso terminó");
        --*escriturasHastaElCorte;
    }
    ++escrituras;
    // The countdown moves only while positive: with 2, the next write brings it to 1 and passes,
    // the one after reaches 0 and throws, and it then stays at 0.
    const bool esLaElegida = fallarEscrituraNumero > 0 && --fallarEscrituraNumero == 0;
    if (fallarEscritura || esLaElegida) throw plataforma::ErrorAlmacenSeguro("Almacén seguro: escritura rechazada");
}

QCoro::Task<> AlmacenSeguroMemoria::esperarTurno() {
    // The Guarda decrements when esperarTurno ends, so maximoSimultaneas counts calls whose turns
    // overlapped; with diferir, two calls begun in the same turn of the loop give 2.
    maximoSimultaneas = std::max(maximoSimultaneas, ++_simultaneas);
    const Guarda fin([this] { --_simultaneas; });
    if (!diferir) co_return;
    // A zero-length sleep resumes the coroutine on a later turn of the event loop.
    auto espera = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(espera);
}

QCoro::Task<std::optional<QString>> AlmacenSeguroMemoria::leer(QString clave) {
    auto turno = esperarTurno();
    co_await std::move(turno);
    if (fallarLectura) throw plataforma::ErrorAlmacenSeguro("Almacén seguro: lectura rechazada");
    const auto it = valores.constFind(clave);
    if (it == valores.cend()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> AlmacenSeguroMemoria::escribir(QString clave, QString valor) {
    auto turno = esperarTurno();
    co_await std::move(turno);
    comprobarEscritura();
    valores.insert(clave, valor);
}

QCoro::Task<> AlmacenSeguroMemoria::borrar(QString clave) {
    auto turno = esperarTurno();
    co_await std::move(turno);
    comprobarEscritura();
    // The write check runs first, so fallarEscritura and the cut also fail deletes; every failure
    // here leaves valores unchanged.
    if (borrarFaltanteFalla && !valores.contains(clave)) {
        throw plataforma::ErrorAlmacenSeguro(QStringLiteral("Almacén seguro: no se pudo borrar \"%1\" (Object does not exist)").arg(clave));
    }
    if (borradoQueFalla == clave) throw plataforma::ErrorAlmacenSeguro(QStringLiteral("Almacén seguro: no se pudo borrar \"%1\"").arg(clave));
    valores.remove(clave);
}

QCoro::Task<bool> ImpresionFalsa::imprimirPdf(QByteArray pdf, QString nombreTrabajo) {
    // A refused print records nothing.
    if (!aceptar) co_return false;
    impresos.emplace_back(pdf, nombreTrabajo);
    // papeles grows along with impresos, so index i in both refers to the same job.
    papeles.emplace_back(std::nullopt);
    co_return true;
}

QCoro::Task<bool> ImpresionFalsa::imprimirPdfEnPapel(QByteArray pdf, QString nombreTrabajo, plataforma::FormatoPapel formato) {
    if (!aceptar) co_return false;
    impresos.emplace_back(pdf, nombreTrabajo);
    papeles.emplace_back(std::move(formato));
    co_return true;
}

qint64 ProcesosFalsos::iniciar(QString programa, QStringList argumentos, plataforma::EntornoAgregado entorno) {
    // A refusal throws before anything is recorded or an id is used.
    if (rechazo) throw Fallo(*rechazo);
    // Ids start at 7001 and grow by one with each start.
    inicios.push_back({std::move(programa), std::move(argumentos), std::move(entorno), ++_siguiente});
    // The entry is copied so that alIniciar gets an object that stays valid even if it starts
    // another process and inicios reallocates.
    const Inicio inicio = inicios.back();
    if (alIniciar) alIniciar(inicio);
    return inicio.id;
}

qint64 ProcesosFalsos::iniciarAnfitrionScripts(QStringList argumentos) {
    return iniciar(QStringLiteral("anfitrionScripts"), std::move(argumentos), {});
}

void ProcesosFalsos::salir(int codigo) {
    // The exit code is recorded before alSalir runs; nothing actually ends.
    salidas.push_back(codigo);
    if (alSalir) alSalir(codigo);
}

PlataformaFalsa::PlataformaFalsa()
    : red(std::make_shared<EstadoRedFalso>()),
      archivos(std::make_shared<SelectorArchivosFalso>()),
      almacen(std::make_shared<AlmacenSeguroMemoria>()),
      impresion(std::make_shared<ImpresionFalsa>()),
      procesos(std::make_shared<ProcesosFalsos>()),
      servicios(std::make_shared<plataforma::ServiciosPlataforma>()) {
    servicios->registrarEstadoRed(red);
    servicios->registrarSelectorArchivos(archivos);
    servicios->registrarAlmacenSeguro(almacen);
    servicios->registrarImpresion(impresion);
    servicios->registrarProcesos(procesos);
}

}  // namespace korvan::pruebas
