#pragma once

// The item models behind every list of the application. A list declares its columns once (title,
// cell text, optionally a state pill or a colour) and the action buttons of a row; its rows are
// fed whole, as a watched query delivers them, and the model changes itself in place: rows that
// left are removed, new ones inserted, changed ones updated, identified by a key. Views keep
// their scroll, selection and focus through such a change.

#include "utils/formato.h"
#include "utils/colores_korvan.h"
#include "utils/soltar_por_turnos.h"

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>
#include <QPainter>
#include <QRect>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <type_traits>
#include <vector>

class QTimer;

namespace korvan {

// A button of a row: a text, an icon or both; `ayuda` is its tooltip. `color` tints its text and
// icon (empty: the list's blue); a button that is not `habilitada` is drawn grey and does nothing.
struct AccionFila {
    QString texto{};
    QIcon icono{};
    QString ayuda{};
    std::function<void()> alPulsar{};
    QColor color{};
    bool habilitada = true;
};

// How a row is being drawn, for a list's own painters.
struct EstadoPintura {
    bool seleccionada = false;
    bool sobre = false;  // the pointer is over the row
};

// A list's own drawing of a cell or of a card's content, inside `caja`, with the painter's state
// to be left as it was found.
template <typename Fila>
using PintorFila = std::function<void(QPainter& pintor, const QRect& caja, const Fila& fila, const EstadoPintura& estado)>;

// A list's own card: its content painted inside the card's box in place of the columns' title
// and lines. Every card of a list is as high (`alto`, the content's height).
template <typename Fila>
struct TarjetaLista {
    int alto = 0;
    PintorFila<Fila> pintar{};
    // The row's buttons at the right of the content, centred in its height, instead of under it.
    bool accionesAlLado = false;
    // The row's actions gathered in one "Opciones" button that opens them as a menu (the table
    // keeps its buttons).
    bool accionesEnMenu = false;
    // Where the card's own content puts the row's buttons, one rect per action inside the content
    // box (`alto` includes them); a button wider than its text shows it centred.
    std::function<QList<QRect>(const QRect& contenido, const QList<AccionFila>& acciones)> ubicarAcciones{};
};

// How a column draws its cells: plain text, a state pill, a check box before the text (a column
// with `ColumnaLista::marcada`), or the row's buttons.
enum class TipoCelda { texto, chip, acciones, casilla };

// Data roles of the list models beside Qt's own (Display, Foreground, ToolTip, Accessible).
namespace rol {
inline constexpr int clave = Qt::UserRole + 1;          // QString: the row's key, any column
inline constexpr int tipoCelda = Qt::UserRole + 2;      // int (TipoCelda)
inline constexpr int acciones = Qt::UserRole + 3;       // QList<AccionFila>, action column
inline constexpr int textoBusqueda = Qt::UserRole + 4;  // QString: the row's texts folded, any column
}  // namespace rol

template <typename Fila>
struct ColumnaLista {
    QString titulo;
    // The cell's text, always shown as plain text.
    std::function<QString(const Fila&)> texto;
    // Shown as a state pill: `humanizar` of the text, in `color` or else the state's colour.
    bool chip = false;
    // Colour of the text or of the pill; empty: the text colour, or the state's colour.
    std::function<QColor(const Fila&)> color{};
    // Draws the cell in the list's own way, in the table and on the cards (the text still serves
    // the search, the tooltip and accessibility); `anchoExtra` is the room it takes beside the
    // text, for the table's column widths.
    PintorFila<Fila> pintar{};
    int anchoExtra = 0;
    // The widest the column's cells ask to be in the table (0: the list's own maximum); a longer
    // text is cut with an ellipsis.
    int anchoMaximo = 0;
    // A check box before the text, in the table and on the cards: ticked while `marcada` answers
    // true, none for a row where it answers nothing. A click on the box (or Space on the current
    // row) calls `alMarcar` with the new state instead of tapping the row.
    std::function<std::optional<bool>(const Fila&)> marcada{};
    std::function<void(const Fila&, bool)> alMarcar{};
};

// What a list draws in its own way, without the type of its rows.
struct DibujoLista {
    QList<bool> celdasPintadas{};  // per column
    QList<int> anchosExtra{};      // per column
    QList<int> anchosMaximos{};    // per column, 0: the list's own
    bool conCeldasPintadas = false;
    bool tarjetaPropia = false;
    int altoTarjeta = 0;
    bool accionesAlLado = false;
    bool accionesEnMenu = false;
    bool conContorno = false;
    std::function<QList<QRect>(const QRect&, const QList<AccionFila>&)> ubicarAcciones{};
};

// The table model of one list, without the type of its rows: columns, header and the cached
// search texts. The typed model below holds the rows.
class ModeloListaBase : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* kTituloAcciones = "Acciones";
    // A delivery of rows (`establecerFilas`) of up to this many rows, incoming or held, is applied
    // at once; a larger one in turns of the event loop of about `kMsPorTurno` each, so the loop is
    // never held for long: its keys read, the rows that left removed, those that came inserted
    // (`kFilasPorTrozo` at a time) and those that differ updated, turn by turn. Between turns the
    // model is a consistent mix of the old rows and the new ones; a newer delivery takes over from
    // there.
    static constexpr std::size_t kFilasDeUnaVez = 25000;
    static constexpr std::size_t kFilasPorTrozo = 4096;
    static constexpr qint64 kMsPorTurno = 8;

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    // Qt::CheckStateRole on a check-box cell that has a box: hands the new state to the column.
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol = Qt::EditRole) override;

    // The column of the action buttons, -1 when the list has none.
    int columnaAcciones() const { return _conAcciones ? static_cast<int>(_titulos.size()) : -1; }
    TipoCelda tipoColumna(int columna) const;
    // The row holding `clave`, -1 when there is none.
    int filaDeClave(const QString& clave) const;
    // Has the views draw the row with `clave` again: its buttons or its look changed with
    // something outside the row (a running action).
    void redibujarClave(const QString& clave);
    // Has the views draw every row again (a check box's state kept outside the rows changed).
    void redibujarTodas();
    // The first check-box column, -1 when the list has none.
    int columnaCasilla() const;

    // The list's own drawing (`ColumnaLista::pintar`, `TarjetaLista`, the outline of a row).
    const DibujoLista& dibujo() const { return _dibujo; }
    bool celdaPintada(int columna) const { return columna < _dibujo.celdasPintadas.size() && _dibujo.celdasPintadas[columna]; }
    int anchoExtra(int columna) const { return columna < _dibujo.anchosExtra.size() ? _dibujo.anchosExtra[columna] : 0; }
    int anchoMaximo(int columna) const {
        return columna < _dibujo.anchosMaximos.size() ? _dibujo.anchosMaximos[columna] : 0;
    }
    virtual void pintarCelda(QPainter&, const QRect&, int /*fila*/, int /*columna*/, const EstadoPintura&) const {}
    virtual void pintarTarjeta(QPainter&, const QRect&, int /*fila*/, const EstadoPintura&) const {}
    // The colour of the row's outline; invalid: none.
    virtual QColor contornoDe(int /*fila*/) const { return {}; }

    // Whether a delivery of rows is still being applied in turns.
    bool entregaPendiente() const;

signals:
    // Around each turn of a delivery's work (one for a delivery applied at once), and once its
    // last turn is done.
    void entregaPorAplicar();
    void entregaAplicada();
    void entregaTerminada();

protected:
    ModeloListaBase(QStringList titulos, QList<TipoCelda> tipos, bool conAcciones, QObject* padre);

    virtual int filas() const = 0;
    virtual QString claveDe(int fila) const = 0;
    virtual QString textoDe(int fila, int columna) const = 0;
    virtual std::optional<QColor> colorDe(int fila, int columna) const = 0;
    virtual QList<AccionFila> accionesDe(int fila) const = 0;
    virtual std::optional<bool> marcadaDe(int /*fila*/, int /*columna*/) const { return std::nullopt; }
    virtual void marcar(int /*fila*/, int /*columna*/, bool /*marcada*/) {}

    // Keeps the key index and the search cache in step with the rows; called by the typed
    // model around every change of its rows.
    void rehacerIndiceClaves() { _indiceValido = false; }
    // The key index as a delivery left it (key -> row). The previous one, as large as the list,
    // is released over turns of the event loop.
    void adoptarIndiceClaves(QHash<QString, int> indice);
    // The next turn of a delivery: `seguirEntrega` after a turn of the event loop.
    void programarTurno();
    void detenerTurnos();
    virtual void seguirEntrega() {}
    void olvidarBusqueda(int fila);
    void insertarHuecosBusqueda(int fila, int cuantas);
    void quitarHuecosBusqueda(int fila, int cuantas);
    // Moves the rows to the order `orden` (orden[i] is the old row that goes to row i), with
    // the persistent indexes, inside a layout change. `mover` reorders the typed rows.
    void reordenar(const std::vector<int>& orden, const std::function<void()>& mover);
    void establecerDibujo(DibujoLista dibujo) { _dibujo = std::move(dibujo); }
    // The heading of the action column (`kTituloAcciones` unless the list names it).
    void establecerTituloAcciones(QString titulo) { _tituloAcciones = std::move(titulo); }

private:
    QString textoBusquedaDe(int fila) const;
    void soltarIndices();

    QStringList _titulos;
    QList<TipoCelda> _tipos;
    bool _conAcciones;
    QString _tituloAcciones = QString::fromLatin1(kTituloAcciones);
    mutable QHash<QString, int> _filaDeClave;
    // Key indexes being released, some thousand keys per turn (`adoptarIndiceClaves`).
    std::vector<QHash<QString, int>> _indicesPorSoltar;
    mutable bool _indiceValido = false;
    mutable std::vector<std::optional<QString>> _busqueda;
    DibujoLista _dibujo;
    QTimer* _turno = nullptr;
};

template <typename Fila>
class ModeloLista : public ModeloListaBase {
public:
    struct Definicion {
        QList<ColumnaLista<Fila>> columnas;  // at least one
        // What identifies a row from one reading to the next (its primary key). Without it
        // the position does: every reading updates the rows in place.
        std::function<QString(const Fila&)> clave;
        // The action buttons of a row; empty: the list has no action column.
        std::function<QList<AccionFila>(const Fila&)> acciones{};
        // The list's own card; without a painter the columns make the card.
        TarjetaLista<Fila> tarjeta{};
        // The colour of a row's outline in both forms (invalid: none); without it no row has one.
        std::function<QColor(const Fila&)> contorno{};
        // The heading of the action column; empty: "Acciones".
        QString tituloAcciones{};
    };

    explicit ModeloLista(Definicion definicion, QObject* padre = nullptr)
        : ModeloListaBase(titulosDe(definicion.columnas), tiposDe(definicion.columnas),
                          static_cast<bool>(definicion.acciones), padre),
          _def(std::move(definicion)) {
        DibujoLista d;
        for (const auto& c : _def.columnas) {
            d.celdasPintadas << static_cast<bool>(c.pintar);
            d.anchosExtra << c.anchoExtra;
            d.anchosMaximos << c.anchoMaximo;
            d.conCeldasPintadas = d.conCeldasPintadas || static_cast<bool>(c.pintar);
        }
        d.tarjetaPropia = static_cast<bool>(_def.tarjeta.pintar);
        d.altoTarjeta = _def.tarjeta.alto;
        d.accionesAlLado = _def.tarjeta.accionesAlLado;
        d.accionesEnMenu = _def.tarjeta.accionesEnMenu;
        d.ubicarAcciones = _def.tarjeta.ubicarAcciones;
        d.conContorno = static_cast<bool>(_def.contorno);
        establecerDibujo(std::move(d));
        if (!_def.tituloAcciones.isEmpty()) establecerTituloAcciones(_def.tituloAcciones);
    }

    void pintarCelda(QPainter& p, const QRect& caja, int i, int columna, const EstadoPintura& estado) const override {
        if (const auto& pintar = _def.columnas[columna].pintar) pintar(p, caja, fila(i), estado);
    }
    void pintarTarjeta(QPainter& p, const QRect& caja, int i, const EstadoPintura& estado) const override {
        if (_def.tarjeta.pintar) _def.tarjeta.pintar(p, caja, fila(i), estado);
    }
    QColor contornoDe(int i) const override { return _def.contorno ? _def.contorno(fila(i)) : QColor(); }

    const Fila& fila(int i) const { return _filas[static_cast<std::size_t>(i)]; }
    const std::vector<Fila>& todas() const { return _filas; }

    // Makes the model hold `nuevas`, in their order, changing itself in place: rows whose key is
    // gone are removed, new keys inserted at their place, rows that differ updated, rows whose
    // order changed moved (one layout change). A key seen twice keeps its first row. Given by
    // value (moved in), the rows held are taken from `nuevas` instead of copied. More than
    // `kFilasDeUnaVez` rows are applied over turns of the event loop (see there).
    void establecerFilas(const std::vector<Fila>& nuevas) { establecerDesde(nuevas); }
    void establecerFilas(std::vector<Fila>&& nuevas) { establecerDesde(nuevas); }

protected:
    int filas() const override { return static_cast<int>(_filas.size()); }
    QString claveDe(int i) const override { return _def.clave ? _def.clave(fila(i)) : QString::number(i); }
    QString textoDe(int i, int columna) const override {
        return _def.columnas[columna].texto(fila(i));
    }
    std::optional<QColor> colorDe(int i, int columna) const override {
        const auto& c = _def.columnas[columna];
        if (c.color) return c.color(fila(i));
        return std::nullopt;
    }
    QList<AccionFila> accionesDe(int i) const override {
        return _def.acciones ? _def.acciones(fila(i)) : QList<AccionFila>{};
    }
    std::optional<bool> marcadaDe(int i, int columna) const override {
        const auto& c = _def.columnas[columna];
        return c.marcada ? c.marcada(fila(i)) : std::nullopt;
    }
    void marcar(int i, int columna, bool marcada) override {
        // A copy: the handler may feed the list new rows.
        const Fila f = fila(i);
        if (const auto& alMarcar = _def.columnas[columna].alMarcar) alMarcar(f, marcada);
    }

private:
    // A delivery being applied: the incoming rows (held here, or the caller's while it is applied
    // at once), what is known of them so far and where the work stands.
    struct Entrega {
        enum class Paso { claves, destinos, quitar, ordenar, poner };
        std::vector<Fila> propias;
        const std::vector<Fila>* ajenas = nullptr;  // the caller's rows, copied when taken
        bool enTurnos = false;
        bool deVacio = false;  // into an empty model: the rows go in as their keys are read
        Paso paso = Paso::claves;
        std::size_t leidas = 0;              // incoming rows whose key was read
        std::vector<std::size_t> entrantes;  // the incoming rows kept (the first of each key)
        QHash<QString, int> posicion;        // key -> place among `entrantes`
        std::vector<int> destino;            // held row -> place among `entrantes`, -1: it left
        std::size_t hechos = 0;              // held rows whose destination is known
        int quitarDesde = -1;                // the rows still to look at for removal: [0, quitarDesde]
        std::size_t siguiente = 0;           // the next of `entrantes` to put in place
        int actual = 0;                      // ... and the held row it is compared with

        std::size_t total() const { return ajenas ? ajenas->size() : propias.size(); }
        const Fila& entrante(std::size_t i) const { return ajenas ? (*ajenas)[i] : propias[i]; }
        Fila tomar(std::size_t i) {
            if (ajenas) return (*ajenas)[i];
            return std::move(propias[i]);
        }
    };

    // `Filas` is `const std::vector<Fila>` (rows copied) or `std::vector<Fila>` (rows moved).
    template <typename Filas>
    void establecerDesde(Filas& nuevas) {
        // A newer delivery supersedes one still being applied: it starts from the rows held now.
        ++_entregas;
        // Its incoming rows, tens of thousands maybe, are released over turns of the event loop.
        if (_entrega) soltarPorTurnos(std::move(_entrega->propias));
        _entrega.reset();
        detenerTurnos();
        auto e = std::make_unique<Entrega>();
        e->enTurnos = std::max(nuevas.size(), _filas.size()) > kFilasDeUnaVez;
        if constexpr (std::is_const_v<Filas>) {
            if (e->enTurnos) {
                e->propias = nuevas;  // they outlive the call
            } else {
                e->ajenas = &nuevas;
            }
        } else {
            e->propias = std::move(nuevas);
        }
        e->deVacio = _filas.empty();
        e->entrantes.reserve(e->total());
        e->posicion.reserve(static_cast<qsizetype>(e->total()));
        _entrega = std::move(e);
        seguirEntrega();
    }

    void seguirEntrega() override {
        // Held here while it is worked on: a handler of the model's signals may give new rows.
        std::unique_ptr<Entrega> entrega = std::move(_entrega);
        if (!entrega) return;
        const std::uint64_t numero = _entregas;
        Entrega& e = *entrega;
        QElapsedTimer reloj;
        reloj.start();
        const auto agotado = [&] { return e.enTurnos && reloj.elapsed() >= kMsPorTurno; };
        emit entregaPorAplicar();
        const bool terminada = e.deVacio ? ponerEnVacio(e, agotado) : aplicar(e, agotado);
        const bool vigente = numero == _entregas;
        if (terminada && vigente) {
            // The rows held are now the kept incoming ones in order: their key index is known.
            adoptarIndiceClaves(std::move(e.posicion));
        } else if (!terminada && vigente) {
            _entrega = std::move(entrega);
            programarTurno();
        }
        // A delivery done with: the incoming rows it did not take (equal to those held) go in turns.
        if (entrega && entrega->enTurnos) soltarPorTurnos(std::move(entrega->propias));
        emit entregaAplicada();
        if (terminada && vigente) emit entregaTerminada();
    }


    // An empty model has nothing to compare: the rows go in as their keys are read, at the end,
    // all in one insertion when applied at once.
    template <typename Agotado>
    bool ponerEnVacio(Entrega& e, const Agotado& agotado) {
        const std::size_t trozo = e.enTurnos ? kFilasPorTrozo : e.total();
        while (e.leidas < e.total()) {
            const std::size_t desde = e.entrantes.size();
            for (; e.leidas < e.total() && e.entrantes.size() - desde < trozo; ++e.leidas) {
                const QString k = claveEntrante(e.entrante(e.leidas), e.entrantes.size());
                if (e.posicion.contains(k)) continue;
                e.posicion.insert(k, static_cast<int>(e.entrantes.size()));
                e.entrantes.push_back(e.leidas);
            }
            const int cuantas = static_cast<int>(e.entrantes.size() - desde);
            if (cuantas > 0) {
                const int primera = filas();
                beginInsertRows({}, primera, primera + cuantas - 1);
                _filas.reserve(e.total());
                for (std::size_t j = desde; j < e.entrantes.size(); ++j) _filas.push_back(e.tomar(e.entrantes[j]));
                insertarHuecosBusqueda(primera, cuantas);
                rehacerIndiceClaves();
                endInsertRows();
            }
            if (agotado()) return e.leidas >= e.total();
        }
        return true;
    }

    template <typename Agotado>
    bool aplicar(Entrega& e, const Agotado& agotado) {
        using Paso = typename Entrega::Paso;
        // Checks the time every so many rows.
        constexpr std::size_t kCada = 512;
        if (e.paso == Paso::claves) {
            while (e.leidas < e.total()) {
                const std::size_t fin = std::min(e.total(), e.leidas + kCada);
                for (; e.leidas < fin; ++e.leidas) {
                    const QString k = claveEntrante(e.entrante(e.leidas), e.entrantes.size());
                    if (e.posicion.contains(k)) continue;
                    e.posicion.insert(k, static_cast<int>(e.entrantes.size()));
                    e.entrantes.push_back(e.leidas);
                }
                if (agotado()) return false;
            }
            e.destino.resize(_filas.size());
            e.paso = Paso::destinos;
        }
        if (e.paso == Paso::destinos) {
            // Where each held row goes among the incoming ones, each key read once.
            while (e.hechos < _filas.size()) {
                const std::size_t fin = std::min(_filas.size(), e.hechos + kCada);
                for (; e.hechos < fin; ++e.hechos) e.destino[e.hechos] = e.posicion.value(claveDe(static_cast<int>(e.hechos)), -1);
                if (agotado()) return false;
            }
            e.quitarDesde = filas() - 1;
            e.paso = Paso::quitar;
        }
        if (e.paso == Paso::quitar) {
            // 1. Rows that left, in runs from the end.
            std::vector<int>& destino = e.destino;
            for (int& fin = e.quitarDesde; fin >= 0;) {
                if (destino[static_cast<std::size_t>(fin)] >= 0) {
                    --fin;
                    continue;
                }
                int inicio = fin;
                while (inicio > 0 && destino[static_cast<std::size_t>(inicio - 1)] < 0) --inicio;
                beginRemoveRows({}, inicio, fin);
                _filas.erase(_filas.begin() + inicio, _filas.begin() + fin + 1);
                destino.erase(destino.begin() + inicio, destino.begin() + fin + 1);
                quitarHuecosBusqueda(inicio, fin - inicio + 1);
                rehacerIndiceClaves();
                endRemoveRows();
                fin = inicio - 1;
                if (fin >= 0 && agotado()) return false;
            }
            e.paso = Paso::ordenar;
        }
        if (e.paso == Paso::ordenar) {
            // 2. Rows that stay but changed their order: one layout change.
            std::vector<int>& destino = e.destino;
            if (!std::is_sorted(destino.begin(), destino.end())) {
                std::vector<int> orden(_filas.size());
                std::iota(orden.begin(), orden.end(), 0);
                std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) { return destino[a] < destino[b]; });
                reordenar(orden, [&] {
                    std::vector<Fila> ordenadas;
                    ordenadas.reserve(_filas.size());
                    for (int i : orden) ordenadas.push_back(std::move(_filas[static_cast<std::size_t>(i)]));
                    _filas = std::move(ordenadas);
                });
                std::sort(destino.begin(), destino.end());
            }
            e.paso = Paso::poner;
            if (agotado()) return false;
        }
        // 3. New rows in runs at their place, and changed rows in runs of updates. The rows held
        //    now are, in order, a part of the incoming ones: a held row is at its place when its
        //    destination is the incoming row's position.
        std::vector<int>& destino = e.destino;
        int cambioInicio = -1;
        auto avisarCambios = [&](int fin) {
            if (cambioInicio >= 0) emit dataChanged(index(cambioInicio, 0), index(fin, columnCount() - 1));
            cambioInicio = -1;
        };
        const std::size_t trozo = e.enTurnos ? kFilasPorTrozo : e.entrantes.size();
        std::size_t vistas = 0;
        while (e.siguiente < e.entrantes.size()) {
            const std::size_t i = e.siguiente;
            int& actual = e.actual;
            const bool presente = actual < filas() && destino[static_cast<std::size_t>(actual)] == static_cast<int>(i);
            if (presente) {
                if (distinta(_filas[static_cast<std::size_t>(actual)], e.entrante(e.entrantes[i]))) {
                    _filas[static_cast<std::size_t>(actual)] = e.tomar(e.entrantes[i]);
                    olvidarBusqueda(actual);
                    if (cambioInicio < 0) cambioInicio = actual;
                } else {
                    avisarCambios(actual - 1);
                }
                ++actual;
                ++e.siguiente;
                if (++vistas % kCada == 0 && agotado()) {
                    avisarCambios(actual - 1);
                    return false;
                }
                continue;
            }
            avisarCambios(actual - 1);
            // The new rows run up to the next held row's place (in pieces when applied in turns).
            const std::size_t hasta =
                actual < filas() ? static_cast<std::size_t>(destino[static_cast<std::size_t>(actual)]) : e.entrantes.size();
            const std::size_t fin = std::min(hasta, i + trozo);
            const int cuantas = static_cast<int>(fin - i);
            beginInsertRows({}, actual, actual + cuantas - 1);
            std::vector<Fila> bloque;
            bloque.reserve(static_cast<std::size_t>(cuantas));
            for (std::size_t j = i; j < fin; ++j) bloque.push_back(e.tomar(e.entrantes[j]));
            _filas.insert(_filas.begin() + actual, std::make_move_iterator(bloque.begin()), std::make_move_iterator(bloque.end()));
            std::vector<int> nuevos(static_cast<std::size_t>(cuantas));
            std::iota(nuevos.begin(), nuevos.end(), static_cast<int>(i));
            destino.insert(destino.begin() + actual, nuevos.begin(), nuevos.end());
            insertarHuecosBusqueda(actual, cuantas);
            rehacerIndiceClaves();
            endInsertRows();
            actual += cuantas;
            e.siguiente = fin;
            vistas += static_cast<std::size_t>(cuantas);
            if (e.siguiente < e.entrantes.size() && agotado()) return false;
        }
        avisarCambios(e.actual - 1);
        return true;
    }

    QString claveEntrante(const Fila& f, std::size_t posicion) const {
        return _def.clave ? _def.clave(f) : QString::number(posicion);
    }
    bool distinta(const Fila& a, const Fila& b) const {
        if constexpr (std::equality_comparable<Fila>) {
            return !(a == b);
        } else {
            for (const auto& c : _def.columnas) {
                if (c.texto(a) != c.texto(b)) return true;
                if (c.color && c.color(a) != c.color(b)) return true;
            }
            if (!_def.acciones) return false;
            const QList<AccionFila> x = _def.acciones(a), y = _def.acciones(b);
            if (x.size() != y.size()) return true;
            for (qsizetype i = 0; i < x.size(); ++i) {
                if (x[i].texto != y[i].texto || x[i].ayuda != y[i].ayuda || x[i].color != y[i].color ||
                    x[i].habilitada != y[i].habilitada) {
                    return true;
                }
            }
            return false;
        }
    }
    static QStringList titulosDe(const QList<ColumnaLista<Fila>>& columnas) {
        QStringList t;
        for (const auto& c : columnas) t << c.titulo;
        return t;
    }
    static QList<TipoCelda> tiposDe(const QList<ColumnaLista<Fila>>& columnas) {
        QList<TipoCelda> t;
        for (const auto& c : columnas)
            t << (c.marcada ? TipoCelda::casilla : c.chip ? TipoCelda::chip : TipoCelda::texto);
        return t;
    }

    Definicion _def;
    std::vector<Fila> _filas;
    std::unique_ptr<Entrega> _entrega;
    std::uint64_t _entregas = 0;
};

// The rows of a list model whose texts hold a filter text (case folded) and that meet the list's
// own criterion, when it has one (a screen's filters that are not a text search: a category, a
// state). A change of the filter or the criterion judges the rows again (no row is built again:
// the mapping is a list of row numbers) and changes the rows shown in place when they differ in a
// few runs (a range of dates narrowed or widened), else resets them once; a filter that extends
// the previous one only looks at the rows shown. Changes of the list model pass through as the
// same insertions, removals and updates, each row judged by both.
class FiltroLista : public QAbstractProxyModel {
    Q_OBJECT
public:
    // Whether the list model's row passes; it is asked again for rows that change.
    using Criterio = std::function<bool(int filaFuente)>;

    explicit FiltroLista(QObject* padre = nullptr);

    void setSourceModel(QAbstractItemModel* fuente) override;
    const QString& filtro() const { return _filtro; }
    void establecerFiltro(const QString& texto);
    // Replaces the criterion (none: every row passes it) and judges every row again.
    void establecerCriterio(Criterio criterio);
    // Judges every row again: what the criterion reads has changed.
    void reaplicarCriterio();

    QModelIndex mapToSource(const QModelIndex& indice) const override;
    QModelIndex mapFromSource(const QModelIndex& indiceFuente) const override;
    QModelIndex index(int fila, int columna, const QModelIndex& padre = {}) const override;
    QModelIndex parent(const QModelIndex& indice) const override;
    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    bool hasChildren(const QModelIndex& padre = {}) const override;
    QModelIndex sibling(int fila, int columna, const QModelIndex& indice) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;

private:
    bool acepta(int filaFuente) const;
    void rehacerDeFuente();
    void filtrarTodo();
    std::vector<int> aceptadas() const;
    // Shows the list rows `nuevas` (in order): in place when they differ from those shown in a
    // few runs, else with one reset; nothing when they are the same.
    void mostrarSolo(std::vector<int> nuevas);
    int posicionDe(int filaFuente) const;

    void alInsertarFuente(const QModelIndex& padre, int primera, int ultima);
    void alIrAQuitarFuente(const QModelIndex& padre, int primera, int ultima);
    void alQuitarFuente(const QModelIndex& padre, int primera, int ultima);
    void alCambiarFuente(const QModelIndex& arriba, const QModelIndex& abajo, const QList<int>& roles);
    void alIrACambiarDisposicion();
    void alCambiarDisposicion();

    QString _filtro;
    Criterio _criterio;
    std::vector<int> _aFuente;   // shown row -> list row
    std::vector<int> _deFuente;  // list row -> shown row, -1 when filtered out
    QList<QPersistentModelIndex> _persistentesFuente;
    QModelIndexList _persistentesPropios;
    QList<QMetaObject::Connection> _conexiones;
};

}  // namespace korvan

Q_DECLARE_METATYPE(korvan::AccionFila)
