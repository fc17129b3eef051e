#pragma once

// Stand-ins of the platform services for tests.

#include "plataforma/servicios_plataforma.h"

#include <QMap>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace korvan::pruebas {

class EstadoRedFalso : public plataforma::EstadoRed {
    Q_OBJECT
public:
    bool hayRed() const override { return _hayRed; }
    // Changes the state and emits `cambio` when it differs.
    void establecer(bool hayRed);

private:
    bool _hayRed = true;
};

// Answers the dialogs with scripted choices, in order; with nothing scripted the user cancels.
// With `fallo` set, the next dialog fails with it (a Fallo) instead, once.
class SelectorArchivosFalso : public plataforma::SelectorArchivos {
public:
    std::deque<QStringList> respuestas;
    std::optional<QString> fallo;
    struct Llamada {
        QString tipo;  // "abrir", "abrirVarios", "guardar"
        QString titulo;
        QString nombreSugerido;
        QStringList extensiones;
    };
    std::vector<Llamada> llamadas;

    QCoro::Task<std::optional<QString>> abrirArchivo(QString titulo, QStringList extensiones) override;
    QCoro::Task<QStringList> abrirArchivos(QString titulo, QStringList extensiones) override;
    QCoro::Task<std::optional<QString>> guardarArchivo(QString titulo, QString nombreSugerido,
                                                       QStringList extensiones) override;

private:
    QStringList siguiente();
};

// Secure store in memory, with failures on demand.
class AlmacenSeguroMemoria : public plataforma::AlmacenSeguro {
public:
    QMap<QString, QString> valores;
    bool fallarLectura = false;
    bool fallarEscritura = false;  // also deletes
    // Fails only the n-th write from now (1 = the next one); 0 disables.
    int fallarEscrituraNumero = 0;
    int escrituras = 0;
    // A delete of a key that is not there fails, as some system stores answer one ("Object does
    // not exist").
    bool borrarFaltanteFalla = false;
    // A delete of this key fails and leaves it in place (a damaged store).
    std::optional<QString> borradoQueFalla;
    // When set, that many more writes and deletes go through and every one after them fails, as
    // if the process had ended there.
    std::optional<int> escriturasHastaElCorte;
    // Each call waits for a turn of the event loop before it acts, as the system store answers
    // later; `maximoSimultaneas` counts the calls that were under way at once.
    bool diferir = false;
    int maximoSimultaneas = 0;

    QCoro::Task<std::optional<QString>> leer(QString clave) override;
    QCoro::Task<> escribir(QString clave, QString valor) override;
    QCoro::Task<> borrar(QString clave) override;

private:
    void comprobarEscritura();
    QCoro::Task<> esperarTurno();
    int _simultaneas = 0;
};

class ImpresionFalsa : public plataforma::Impresion {
public:
    bool aceptar = true;
    std::vector<std::pair<QByteArray, QString>> impresos;
    // The paper of each print asked for with one (none for the others), in order.
    std::vector<std::optional<plataforma::FormatoPapel>> papeles;
    QCoro::Task<bool> imprimirPdf(QByteArray pdf, QString nombreTrabajo) override;
    QCoro::Task<bool> imprimirPdfEnPapel(QByteArray pdf, QString nombreTrabajo, plataforma::FormatoPapel formato) override;
};

// Processes that are never started: every start is recorded and answered with a new id (or
// refused, with `rechazo`), ends of processes and of this process are recorded. `alIniciar` runs
// after a start is recorded, `alSalir` when this process would end.
class ProcesosFalsos : public plataforma::Procesos {
public:
    struct Inicio {
        QString programa;  // "anfitrionScripts" for the script host
        QStringList argumentos;
        plataforma::EntornoAgregado entorno;
        qint64 id = 0;
    };
    std::vector<Inicio> inicios;
    std::vector<qint64> terminados;
    std::vector<int> salidas;
    std::optional<QString> rechazo;
    qint64 id = 4242;
    QString ejecutable = QStringLiteral("/opt/korvan/korvan_app.exe");
    std::function<void(const Inicio&)> alIniciar;
    std::function<void(int)> alSalir;

    qint64 iniciar(QString programa, QStringList argumentos, plataforma::EntornoAgregado entorno) override;
    qint64 iniciarAnfitrionScripts(QStringList argumentos) override;
    qint64 idPropio() const override { return id; }
    QString ejecutablePropio() const override { return ejecutable; }
    void terminar(qint64 proceso) override { terminados.push_back(proceso); }
    void salir(int codigo) override;

private:
    qint64 _siguiente = 7000;
};

// One fake of each service, registered in the host's order in `servicios` (what a test hands to
// the entry point or the root).
class PlataformaFalsa {
public:
    PlataformaFalsa();
    std::shared_ptr<EstadoRedFalso> red;
    std::shared_ptr<SelectorArchivosFalso> archivos;
    std::shared_ptr<AlmacenSeguroMemoria> almacen;
    std::shared_ptr<ImpresionFalsa> impresion;
    std::shared_ptr<ProcesosFalsos> procesos;
    std::shared_ptr<plataforma::ServiciosPlataforma> servicios;
};

}  // namespace korvan::pruebas
