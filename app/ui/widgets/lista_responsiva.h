#pragma once

// The shared list of the list screens: a table when the width available to it reaches a
// threshold (760 by default) and one card per row below it. Both forms are views of one item
// model (`ModeloLista`) through one text filter (`FiltroLista`) and share one selection; a width
// change only swaps the view shown. The list scrolls by itself and draws only the rows in sight.
//
// Rows are fed whole (`establecerFilas`, as a watched query delivers them) and the model changes
// in place, so the scroll position, the selection and the focus stay. Rows are reachable by
// keyboard: the arrows move, Enter taps the current row, the menu key (or Shift+F10) opens its
// actions.

#include "widgets/modelo_lista.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QTableView;

namespace korvan {

class Tarjeta;

class ListaResponsivaBase : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kAnchoMinimo = 760;
    enum class Forma { tabla, tarjetas };

    // The form shown now: the table from `anchoMinimo` of width, the cards below.
    Forma forma() const { return _forma; }
    // The view shown now, and each of the two.
    QAbstractItemView* vista() const;
    QTableView* vistaTabla() const;
    QListView* vistaTarjetas() const;
    // The rows shown (filtered) and the selection shared by both views.
    FiltroLista* filasMostradas() const { return _filtro; }
    QItemSelectionModel* seleccion() const;
    ModeloListaBase* modeloBase() const { return _modelo; }

    // Shows only the rows whose texts hold `texto` (any case); the empty text shows all. The
    // current row stays current when it is still shown.
    void filtrar(const QString& texto);
    // Shows only the rows that also meet `criterio` (see `ListaResponsiva::establecerCriterio`);
    // `reaplicarCriterio` judges every row again once what the criterion reads has changed. The
    // current row stays current when it is still shown.
    void establecerCriterioFilas(FiltroLista::Criterio criterio);
    void reaplicarCriterio();
    // Whether a large delivery of rows is still being taken, turn by turn.
    bool tomandoFilas() const { return _modelo->entregaPendiente(); }
    // The key of the current row, empty when there is none.
    QString claveActual() const;
    // Makes the row with `clave` current and selected, and scrolls to it.
    bool seleccionarClave(const QString& clave);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height the form shown now takes for `filas` rows, nothing of them cut.
    int altoParaFilas(int filas) const;

    // Used by the two views.
    bool tocable() const { return _tocable; }
    void tocarMostrada(int filaMostrada);
    void pulsarAccion(int filaMostrada, int accion);
    // Ticks or unticks the check box of a shown row (a check-box column), when it has one; its
    // box in the shown view's viewport (null: none).
    void marcarMostrada(int filaMostrada);
    QRect casillaMostrada(int filaMostrada) const;
    void abrirMenuAcciones(QAbstractItemView* vista, int filaMostrada, const QPoint& global);
    // After a view brought the shown row `indice` into its own view: a list kept as high as all
    // its rows (`mantenerAltoDeTodasLasFilas`) scrolls the page around it there instead.
    void mostrarEnPagina(const QAbstractItemView* vista, const QModelIndex& indice);

signals:
    void formaCambiada(Forma forma);
    // The last rows given have all been taken (at once, or after the last turn of a large delivery).
    void filasTomadas();

protected:
    ListaResponsivaBase(ModeloListaBase* modelo, bool tocable, qreal anchoMinimo, QWidget* padre);
    ~ListaResponsivaBase() override;

    // Called after the event, with the list row tapped (by mouse or keyboard).
    virtual void tocarFila(int filaModelo) = 0;

    // The rows in sight before a change of the rows, to keep them where they are after it.
    struct Ancla {
        std::vector<QPersistentModelIndex> filas;
        std::vector<int> alturas;
    };
    Ancla capturarAncla() const;
    void restaurarAncla(const Ancla& ancla);

    void resizeEvent(QResizeEvent* evento) override;

private:
    friend void mantenerAltoDeTodasLasFilas(ListaResponsivaBase* lista);
    void cambiarForma(Forma forma);
    void alCambiarFilas();
    void conservandoActual(const std::function<void()>& cambio);

    ModeloListaBase* _modelo;
    FiltroLista* _filtro;
    Ancla _anclaEntrega;
    bool _tocable;
    qreal _anchoMinimo;
    bool _altoDeTodas = false;
    Forma _forma = Forma::tabla;
    bool _formaDecidida = false;
    Tarjeta* _marcoTabla;
    QTableView* _tabla;
    QListView* _tarjetas;
};

template <typename Fila>
class ListaResponsiva : public ListaResponsivaBase {
public:
    struct Propiedades {
        QList<ColumnaLista<Fila>> columnas{};  // at least one
        // What identifies a row from one reading to the next (its primary key).
        std::function<QString(const Fila&)> clave{};
        // The action buttons of a row; without it the list has no action column.
        std::function<QList<AccionFila>(const Fila&)> acciones{};
        // The action column's heading; empty: "Acciones".
        QString tituloAcciones{};
        // Called with a row when it is tapped, once the tap's event has been handled (so it may
        // replace or remove the list). Without it rows do not react to taps.
        std::function<void(const Fila&)> alTocar{};
        qreal anchoMinimo = kAnchoMinimo;
        // The list's own drawing: a card of its own (else the columns' title and lines make the
        // card; a column may paint its cells, `ColumnaLista::pintar`) and a row's outline in both
        // forms (an invalid colour: none). Lists without them take the plain path.
        TarjetaLista<Fila> tarjeta{};
        std::function<QColor(const Fila&)> contorno{};
    };

    explicit ListaResponsiva(Propiedades propiedades, QWidget* padre = nullptr)
        : ListaResponsivaBase(nuevoModelo(propiedades), static_cast<bool>(propiedades.alTocar),
                              propiedades.anchoMinimo, padre),
          _modeloTipado(static_cast<ModeloLista<Fila>*>(modeloBase())),
          _alTocar(std::move(propiedades.alTocar)) {}

    // Makes the list hold `filas` in their order, in place (see `ModeloLista::establecerFilas`),
    // keeping the rows in sight where they are. A large delivery is applied in turns of the
    // event loop (`tomandoFilas` meanwhile, `filasTomadas` at its end).
    void establecerFilas(const std::vector<Fila>& filas) { _modeloTipado->establecerFilas(filas); }
    // The same, taking the rows instead of copying them.
    void establecerFilas(std::vector<Fila>&& filas) { _modeloTipado->establecerFilas(std::move(filas)); }
    ModeloLista<Fila>& modelo() const { return *_modeloTipado; }

    // The list's own filter beside the text search: only rows for which `criterio` answers true
    // are shown (none: all). Rows that change are judged again; when what the criterion reads
    // changes (a chosen category, a state), call `reaplicarCriterio`.
    void establecerCriterio(std::function<bool(const Fila&)> criterio) {
        if (!criterio) {
            establecerCriterioFilas({});
            return;
        }
        establecerCriterioFilas([modelo = _modeloTipado, criterio = std::move(criterio)](int fila) {
            return criterio(modelo->fila(fila));
        });
    }

protected:
    void tocarFila(int filaModelo) override {
        if (!_alTocar) return;
        // The row as it was tapped; the list may change or go before the call.
        QTimer::singleShot(0, this, [this, fila = _modeloTipado->fila(filaModelo)] { _alTocar(fila); });
    }

private:
    static ModeloLista<Fila>* nuevoModelo(const Propiedades& p) {
        return new ModeloLista<Fila>({p.columnas, p.clave, p.acciones, p.tarjeta, p.contorno, p.tituloAcciones});
    }

    ModeloLista<Fila>* _modeloTipado;
    std::function<void(const Fila&)> _alTocar;
};

// For a list inside a page that scrolls: makes it as high as its rows (up to the rows it
// suggests, and never above `altoMaximo`: it scrolls beyond), now, and keeps it so after each
// change of its rows, its form or its width.
void ajustarAltoAFilas(ListaResponsivaBase* lista, int altoMaximo = QWIDGETSIZE_MAX);
void mantenerAltoDeFilas(ListaResponsivaBase* lista, int altoMaximo = QWIDGETSIZE_MAX);
// For a list that scrolls only with the page around it (a `QScrollArea`): makes it as high as all
// its shown rows, now and after each change of its rows, its form or its width, so the list
// itself never scrolls; a row the list brings into view (arrow keys, `seleccionarClave`) is
// brought into the page's view. The list still draws only the rows in sight.
void mantenerAltoDeTodasLasFilas(ListaResponsivaBase* lista);

}  // namespace korvan
