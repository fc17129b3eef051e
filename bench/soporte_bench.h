#pragma once

// What the screen benchmarks share: the application they need (the one `principal.cpp` makes, or
// one of their own when run without it), the drawing of a widget as the window would show it, and the timing of a step of ours beside the same step of the plain
// baseline, reported per operation as `lista_ms` (also the benchmark's time), `base_ms` and
// their ratio `razon`.

#include <QAbstractTableModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <qcoro/qcoronetworkreply.h>

#include "navegador.h"
#include "utils/json.h"

#include <QMainWindow>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <cstdlib>

#include <algorithm>
#include <memory>
#include <vector>

namespace korvan::bench {

inline void asegurarAplicacion() {
    static std::unique_ptr<QApplication> aplicacion;
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char nombre[] = "korvan_bench";
    static char* argv[] = {nombre, nullptr};
    aplicacion = std::make_unique<QApplication>(argc, argv);
}

// Lays out and paints at once what the window shows.
inline void dibujar(QWidget& w) {
    QCoreApplication::processEvents();
    w.repaint();
}

// What a change leaves due painted as the window paints it: one pass of the event loop (the
// timers and posted events it left: a view's delayed layout, a layout request), then the events
// that pass posted (the window's update request, which paints what is dirty). Both sides of a
// benchmark that measures a change "up to painted again" end with it.
inline void pintarPendiente() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

inline double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Keystroke `paso` of typing `texto` letter by letter and then erasing it: the letter typed
// (empty for Backspace) and the field's text after it.
struct Pulsacion {
    QString letra;
    QString despues;
};
inline Pulsacion pulsacion(const QString& texto, int paso) {
    const int n = static_cast<int>(texto.size());
    const int posicion = paso % (2 * n);
    if (posicion < n) return {texto.mid(posicion, 1), texto.left(posicion + 1)};
    return {QString(), texto.left(2 * n - posicion - 1)};
}

// One key as the user types it into `campo`: `letra`, or Backspace when it is empty.
inline void teclear(QWidget* campo, const QString& letra) {
    const Qt::Key codigo = letra.isEmpty() ? Qt::Key_Backspace : Qt::Key_unknown;
    QKeyEvent pulsacion(QEvent::KeyPress, codigo, Qt::NoModifier, letra);
    QApplication::sendEvent(campo, &pulsacion);
    QKeyEvent liberacion(QEvent::KeyRelease, codigo, Qt::NoModifier, letra);
    QApplication::sendEvent(campo, &liberacion);
}

// The longest lateness of a 10 ms repeating timer while it runs: the longest the event loop was
// held.
class MedidorPausas {
public:
    MedidorPausas() {
        _temporizador.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_temporizador, &QTimer::timeout, [this] {
            const double ahora = ms(_reloj);
            _maxima = std::max(_maxima, ahora - _ultimo - 10.0);
            _ultimo = ahora;
        });
        _reloj.start();
        _temporizador.start(10);
    }
    double maxima() {
        const double ahora = ms(_reloj);
        return std::max(_maxima, ahora - _ultimo - 10.0);
    }

private:
    QTimer _temporizador;
    QElapsedTimer _reloj;
    double _ultimo = 0;
    double _maxima = 0;
};

// Times one step of ours and then the same step of the baseline, adding both up; ours is the
// benchmark's time. `veces`: how many operations the step holds.
template <class PasoLista, class PasoBase>
void medir(benchmark::State& estado, double& lista, double& base, PasoLista pasoLista, PasoBase pasoBase, int veces = 1) {
    QElapsedTimer t;
    t.start();
    pasoLista();
    const double e = ms(t) / veces;
    lista += e;
    estado.SetIterationTime(e / 1000);
    t.restart();
    pasoBase();
    base += ms(t) / veces;
}

inline void informar(benchmark::State& estado, double lista, double base) {
    const double n = static_cast<double>(estado.iterations());
    estado.counters["lista_ms"] = lista / n;
    estado.counters["base_ms"] = base / n;
    estado.counters["razon"] = base > 0 ? lista / base : 0;
}

// A window of `tamano` with a page stack holding one page below the screens a benchmark opens (so
// their title bars show the back button).
struct VentanaDePaginas {
    explicit VentanaDePaginas(QSize tamano) {
        ventana.setCentralWidget(navegador);
        navegador->apilar(new QWidget);
        ventana.resize(tamano);
        ventana.show();
        dibujar(ventana);
    }
    // Puts `pagina` on the stack and paints its first frame; what it starts then is left queued.
    void abrir(QWidget* pagina) {
        navegador->apilar(pagina);
        QCoreApplication::sendPostedEvents();
        ventana.repaint();
    }
    void cerrar() {
        navegador->retroceder();
        // The page goes on a deferred deletion, which only a running event loop or this delivers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QMainWindow ventana;
    Navegador* navegador = new Navegador;
};

// A screen's operations beside the baseline's: ours, then the baseline, per operation, with the
// longest of ours as the stall (`pausa_max_ms`).
struct CifrasPantalla {
    template <class Nuestro, class Plano>
    void medir(benchmark::State& estado, Nuestro nuestro, Plano plano) {
        QElapsedTimer t;
        t.start();
        nuestro();
        const double e = ms(t);
        t.restart();
        plano();
        anotar(estado, e, ms(t));
    }
    void anotar(benchmark::State& estado, double nuestro, double plano) {
        lista += nuestro;
        pausa = std::max(pausa, nuestro);
        estado.SetIterationTime(nuestro / 1000);
        base += plano;
    }
    void publicar(benchmark::State& estado) {
        informar(estado, lista, base);
        estado.counters["pausa_max_ms"] = pausa;
    }
    double lista = 0, base = 0, pausa = 0;
};

// Runs the event loop until `listo` holds (two minutes at most).
template <class F>
void esperarA(F listo) {
    const QDeadlineTimer limite(120000);
    while (!listo() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Ours (an awaited step: the stall is the longest the loop was held meanwhile, not the whole
// step), then the baseline.
template <class Nuestro, class Plano>
void medirEsperando(benchmark::State& estado, CifrasPantalla& cifras, Nuestro nuestro, Plano plano) {
    MedidorPausas pausas;
    QElapsedTimer t;
    t.start();
    nuestro();
    const double tiempo = ms(t);
    const double pausa = pausas.maxima();
    t.restart();
    plano();
    const double pausaAntes = cifras.pausa;
    cifras.anotar(estado, tiempo, ms(t));
    cifras.pausa = std::max(pausaAntes, pausa);
}

// The baselines' plain table model: the records as they are, the columns' titles, and each
// cell's text read from its record by `celda` (an empty value for a column without text).
template <class Registro>
class ModeloTablaPlano : public QAbstractTableModel {
public:
    using Celda = QVariant (*)(const Registro&, int columna);
    ModeloTablaPlano(QStringList titulos, Celda celda) : _titulos(std::move(titulos)), _celda(celda) {}

    void establecer(std::vector<Registro> registros) {
        beginResetModel();
        _registros = std::move(registros);
        endResetModel();
    }
    const Registro& registro(int i) const { return _registros[static_cast<std::size_t>(i)]; }
    int rowCount(const QModelIndex& padre = {}) const override { return padre.isValid() ? 0 : static_cast<int>(_registros.size()); }
    int columnCount(const QModelIndex& padre = {}) const override { return padre.isValid() ? 0 : static_cast<int>(_titulos.size()); }
    QVariant headerData(int seccion, Qt::Orientation o, int rol) const override {
        if (o != Qt::Horizontal || rol != Qt::DisplayRole) return {};
        return _titulos.value(seccion);
    }
    QVariant data(const QModelIndex& i, int rol) const override {
        if (rol != Qt::DisplayRole) return {};
        return _celda(registro(i.row()), i.column());
    }

private:
    QStringList _titulos;
    Celda _celda;
    std::vector<Registro> _registros;
};

// A new bare table view of `tamano` over `filtro` (whose source becomes `modelo`), shown and
// painted. The caller releases its earlier view before it changes the model, so that no other
// view follows the change.
inline std::unique_ptr<QTableView> vistaPlana(QSortFilterProxyModel& filtro, QAbstractItemModel& modelo, QSize tamano) {
    auto vista = std::make_unique<QTableView>();
    filtro.setSourceModel(&modelo);
    vista->setModel(&filtro);
    vista->resize(tamano);
    vista->show();
    QCoreApplication::sendPostedEvents();
    vista->repaint();
    return vista;
}

// A folder in memory when the system offers one (and `enMemoria`), else a temporary folder.
inline std::unique_ptr<QTemporaryDir> carpetaTemporal(bool enMemoria) {
    if (enMemoria && QDir(QStringLiteral("/dev/shm")).exists()) {
        return std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/korvan-bench-XXXXXX"));
    }
    return std::make_unique<QTemporaryDir>();
}

// A baseline's GET: the answer's JSON, parsed as it comes (the program stops on a failure).
inline QCoro::Task<Json> obtenerPlano(std::shared_ptr<QNetworkAccessManager> red, QNetworkRequest peticion) {
    QNetworkReply* respuesta = red->get(peticion);
    co_await qCoro(respuesta).waitForFinished();
    const QByteArray cuerpo = respuesta->readAll();
    respuesta->deleteLater();
    if (respuesta->error() != QNetworkReply::NoError) std::abort();
    co_return Json::parse(cuerpo.constData(), cuerpo.constData() + cuerpo.size());
}

}  // namespace korvan::bench
