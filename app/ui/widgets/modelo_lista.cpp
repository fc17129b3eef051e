/*
 * Holds the item model behind the responsive list and the proxy that filters it. ModeloListaBase
 * is a flat table: the titled columns plus an optional actions column. It answers display, colour,
 * check-box and search roles through methods that take a row. It caches each row's folded search
 * text and a key-to-row index, and it frees large replaced indexes in timed pieces over several
 * event-loop turns. FiltroLista keeps the ascending list of shown source rows and its inverse. It
 * recomputes them on a text or criterion change as a diff of runs, or as a reset. It follows the
 * source's inserts, removals, data changes and reorders in place.
 */
#include "widgets/modelo_lista.h"

#include <QTimer>

namespace korvan {

namespace {

// Runs of rows coming or going up to which a new filter changes the rows shown in place.
constexpr std::size_t kTramosEnSitio = 32;

}  // namespace

// --- ModeloListaBase ---

ModeloListaBase::ModeloListaBase(QStringList titulos, QList<TipoCelda> tipos, bool conAcciones, QObject* padre)
    : QAbstractTableModel(padre), _titulos(std::move(titulos)), _tipos(std::move(tipos)), _conAcciones(conAcciones) {}

// True from programarTurno until that turn fires or detenerTurnos stops it. False before any turn
// was ever scheduled.
bool ModeloListaBase::entregaPendiente() const { return _turno && _turno->isActive(); }

void ModeloListaBase::programarTurno() {
    // The timer is created on first use and reused. A zero interval runs seguirEntrega at the next
    // event-loop turn, and start() on an armed timer restarts it, so repeated calls still leave
    // one pending turn.
    if (!_turno) {
        _turno = new QTimer(this);
        _turno->setSingleShot(true);
        _turno->setInterval(0);
        connect(_turno, &QTimer::timeout, this, [this] { seguirEntrega(); });
    }
    _turno->start();
}

void ModeloListaBase::detenerTurnos() {
    if (_turno) _turno->stop();
}

void ModeloListaBase::adoptarIndiceClaves(QHash<QString, int> indice) {
    // The replaced index is not destroyed here, because freeing a large hash at once would be one
    // long pause. A hash larger than kFilasPorTrozo is queued for soltarIndices instead. Only the
    // first queued hash schedules it, since soltarIndices reschedules itself until the queue is
    // empty.
    QHash<QString, int> previo = std::exchange(_filaDeClave, std::move(indice));
    _indiceValido = true;
    if (previo.size() <= static_cast<qsizetype>(kFilasPorTrozo)) return;
    _indicesPorSoltar.push_back(std::move(previo));
    if (_indicesPorSoltar.size() == 1) QTimer::singleShot(0, this, &ModeloListaBase::soltarIndices);
}

void ModeloListaBase::soltarIndices() {
    QElapsedTimer reloj;
    reloj.start();
    // Erases at most kFilasPorTrozo entries per step, and keeps stepping while this turn has used
    // less than kMsPorTurno milliseconds. The hash at the back is emptied first; whatever is left
    // waits for the next turn.
    while (!_indicesPorSoltar.empty() && reloj.elapsed() < kMsPorTurno) {
        QHash<QString, int>& h = _indicesPorSoltar.back();
        auto it = h.begin();
        for (std::size_t n = 0; n < kFilasPorTrozo && it != h.end(); ++n) it = h.erase(it);
        if (h.isEmpty()) _indicesPorSoltar.pop_back();
    }
    if (!_indicesPorSoltar.empty()) QTimer::singleShot(0, this, &ModeloListaBase::soltarIndices);
}

int ModeloListaBase::rowCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : filas(); }

int ModeloListaBase::columnCount(const QModelIndex& padre) const {
    // The actions column, when present, counts as one more column after the titled ones.
    return padre.isValid() ? 0 : static_cast<int>(_titulos.size()) + (_conAcciones ? 1 : 0);
}

QVariant ModeloListaBase::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion != Qt::Horizontal || seccion < 0 || seccion >= columnCount()) return {};
    // Only horizontal display and accessible text are answered. The actions column gives
    // _tituloAcciones; the others give their title.
    if (rol != Qt::DisplayRole && rol != Qt::AccessibleTextRole) return {};
    return seccion == columnaAcciones() ? _tituloAcciones : _titulos[seccion];
}

Qt::ItemFlags ModeloListaBase::flags(const QModelIndex& indice) const {
    if (!checkIndex(indice, CheckIndexOption::IndexIsValid)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // marcadaDe returns an optional. A row with no box in that column reads empty and is not
    // checkable; whether the box is ticked only decides its check state.
    if (tipoColumna(indice.column()) == TipoCelda::casilla && marcadaDe(indice.row(), indice.column())) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ModeloListaBase::setData(const QModelIndex& indice, const QVariant& valor, int rolPedido) {
    if (!checkIndex(indice, CheckIndexOption::IndexIsValid) || rolPedido != Qt::CheckStateRole) return false;
    if (tipoColumna(indice.column()) != TipoCelda::casilla || !marcadaDe(indice.row(), indice.column())) return false;
    // The key is read before marcar runs, since whatever handles the tick may move or drop the
    // row, and its number would then point elsewhere.
    const QString clave = claveDe(indice.row());
    marcar(indice.row(), indice.column(), valor.toInt() == Qt::Checked);
    // The state lives outside the rows: the row is drawn again wherever the handler left it.
    redibujarClave(clave);
    return true;
}

int ModeloListaBase::columnaCasilla() const {
    // Gives the first check-box column, or -1 when there is none.
    const qsizetype i = _tipos.indexOf(TipoCelda::casilla);
    return static_cast<int>(i);
}

void ModeloListaBase::redibujarTodas() {
    // One signal covers every cell. An empty model emits nothing.
    if (filas() > 0) emit dataChanged(index(0, 0), index(filas() - 1, columnCount() - 1));
}

TipoCelda ModeloListaBase::tipoColumna(int columna) const {
    // The actions column is checked first because it lies past _tipos. Any other column outside
    // _tipos reads as text.
    if (columna == columnaAcciones()) return TipoCelda::acciones;
    return columna >= 0 && columna < _tipos.size() ? _tipos[columna] : TipoCelda::texto;
}

QVariant ModeloListaBase::data(const QModelIndex& indice, int rolPedido) const {
    if (!checkIndex(indice, CheckIndexOption::IndexIsValid)) return {};
    const int fila = indice.row();
    const int columna = indice.column();
    // These three roles answer for any column, the actions column included, which is why callers
    // can ask column 0.
    switch (rolPedido) {
    case rol::clave: return claveDe(fila);
    case rol::textoBusqueda: return textoBusquedaDe(fila);
    case rol::tipoCelda: return static_cast<int>(tipoColumna(columna));
    default: break;
    }
    if (columna == columnaAcciones()) {
        if (rolPedido == rol::acciones) return QVariant::fromValue(accionesDe(fila));
        // Screen readers get the action labels joined by commas. An action without text
        // contributes its help text instead.
        if (rolPedido == Qt::AccessibleTextRole) {
            QStringList textos;
            for (const AccionFila& a : accionesDe(fila)) textos << (a.texto.isEmpty() ? a.ayuda : a.texto);
            return textos.join(QStringLiteral(", "));
        }
        return {};
    }
    const bool chip = tipoColumna(columna) == TipoCelda::chip;
    switch (rolPedido) {
    case Qt::CheckStateRole: {
        if (tipoColumna(columna) != TipoCelda::casilla) return {};
        const std::optional<bool> marcada = marcadaDe(fila, columna);
        if (!marcada) return {};
        return *marcada ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const QString texto = textoDe(fila, columna);
        return chip ? humanizar(texto) : texto;
    }
    case Qt::ForegroundRole: {
        // An explicit colour from colorDe wins. Otherwise a chip takes the colour of its state,
        // looked up from the raw text rather than the humanized one.
        if (const auto color = colorDe(fila, columna)) return *color;
        if (chip) return ColoresKorvan::estado(textoDe(fila, columna));
        return {};
    }
    default: return {};
    }
}

int ModeloListaBase::filaDeClave(const QString& clave) const {
    // The index is rebuilt lazily once invalidated. With duplicate keys, insert keeps the last
    // row; an unknown key gives -1.
    if (!_indiceValido) {
        _filaDeClave.clear();
        _filaDeClave.reserve(filas());
        for (int i = 0; i < filas(); ++i) _filaDeClave.insert(claveDe(i), i);
        _indiceValido = true;
    }
    return _filaDeClave.value(clave, -1);
}

void ModeloListaBase::redibujarClave(const QString& clave) {
    const int fila = filaDeClave(clave);
    if (fila >= 0) emit dataChanged(index(fila, 0), index(fila, columnCount() - 1));
}

QString ModeloListaBase::textoBusquedaDe(int fila) const {
    // One slot per row. When the row count no longer matches, every slot is dropped and refilled
    // on demand.
    if (_busqueda.size() != static_cast<std::size_t>(filas())) _busqueda.assign(static_cast<std::size_t>(filas()), {});
    auto& guardado = _busqueda[static_cast<std::size_t>(fila)];
    if (!guardado) {
        // What the cells show, one line per column.
        QString texto;
        texto.reserve(96);
        // Only titled columns count, never the actions column. The line break stops a filter
        // without line breaks from matching across two cells. Case folding here matches the
        // folding establecerFiltro applies to the filter.
        for (int c = 0; c < _titulos.size(); ++c) {
            if (c > 0) texto += u'\n';
            texto += _tipos[c] == TipoCelda::chip ? humanizar(textoDe(fila, c)) : textoDe(fila, c);
        }
        guardado = texto.toCaseFolded();
    }
    return *guardado;
}

void ModeloListaBase::olvidarBusqueda(int fila) {
    // A row outside the cache is ignored; a negative row converts to a huge size and is ignored
    // too.
    if (static_cast<std::size_t>(fila) < _busqueda.size()) _busqueda[static_cast<std::size_t>(fila)].reset();
}

void ModeloListaBase::insertarHuecosBusqueda(int fila, int cuantas) {
    // Keeps the cache aligned with rows inserted at fila. An empty cache stays empty and is sized
    // on its next use.
    if (_busqueda.empty()) return;  // nothing cached yet
    _busqueda.insert(_busqueda.begin() + fila, static_cast<std::size_t>(cuantas), std::nullopt);
}

void ModeloListaBase::quitarHuecosBusqueda(int fila, int cuantas) {
    // Keeps the cache aligned with rows removed at fila. As with insertion, an empty cache is left
    // for textoBusquedaDe to size.
    if (_busqueda.empty()) return;
    _busqueda.erase(_busqueda.begin() + fila, _busqueda.begin() + fila + cuantas);
}

// orden[i] is the old row that ends at position i, and it must be a permutation of all rows.
// nuevaFila inverts it: orden {2,0,1} gives nuevaFila {1,2,0}, so an index on old row 0 moves to
// row 1. The new indexes are built before mover() runs, which works because the row count does not
// change.
void ModeloListaBase::reordenar(const std::vector<int>& orden, const std::function<void()>& mover) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> nuevaFila(orden.size());
    for (std::size_t i = 0; i < orden.size(); ++i) nuevaFila[static_cast<std::size_t>(orden[i])] = static_cast<int>(i);
    const QModelIndexList antes = persistentIndexList();
    QModelIndexList despues;
    despues.reserve(antes.size());
    for (const QModelIndex& i : antes) despues << index(nuevaFila[static_cast<std::size_t>(i.row())], i.column());
    mover();
    // The search cache is permuted by the same order, so each text stays with its row. The key
    // index is rebuilt before persistent indexes move and layoutChanged is sent.
    if (!_busqueda.empty()) {
        std::vector<std::optional<QString>> busqueda;
        busqueda.reserve(_busqueda.size());
        for (int i : orden) busqueda.push_back(std::move(_busqueda[static_cast<std::size_t>(i)]));
        _busqueda = std::move(busqueda);
    }
    rehacerIndiceClaves();
    changePersistentIndexList(antes, despues);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- FiltroLista ---

FiltroLista::FiltroLista(QObject* padre) : QAbstractProxyModel(padre) {}

void FiltroLista::setSourceModel(QAbstractItemModel* fuente) {
    // The whole change is one reset. Old connections are dropped first, so a previous source no
    // longer drives this proxy.
    beginResetModel();
    for (const auto& c : std::as_const(_conexiones)) disconnect(c);
    _conexiones.clear();
    QAbstractProxyModel::setSourceModel(fuente);
    if (fuente) {
        _conexiones << connect(fuente, &QAbstractItemModel::rowsInserted, this, &FiltroLista::alInsertarFuente)
                    << connect(fuente, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                               &FiltroLista::alIrAQuitarFuente)
                    << connect(fuente, &QAbstractItemModel::rowsRemoved, this, &FiltroLista::alQuitarFuente)
                    << connect(fuente, &QAbstractItemModel::dataChanged, this, &FiltroLista::alCambiarFuente)
                    << connect(fuente, &QAbstractItemModel::layoutAboutToBeChanged, this,
                               &FiltroLista::alIrACambiarDisposicion)
                    << connect(fuente, &QAbstractItemModel::layoutChanged, this, &FiltroLista::alCambiarDisposicion)
                    << connect(fuente, &QAbstractItemModel::modelAboutToBeReset, this,
                               &FiltroLista::beginResetModel)
                    << connect(fuente, &QAbstractItemModel::modelReset, this, [this] {
                           // A source reset is mirrored: begin on modelAboutToBeReset, then a full
                           // refilter before endResetModel.
                           filtrarTodo();
                           endResetModel();
                       })
                    << connect(fuente, &QAbstractItemModel::headerDataChanged, this,
                               &QAbstractItemModel::headerDataChanged);
    }
    filtrarTodo();
    endResetModel();
}

void FiltroLista::establecerFiltro(const QString& texto) {
    // Trimmed and case-folded to match the folded search texts. An unchanged filter does nothing.
    const QString nuevo = texto.trimmed().toCaseFolded();
    if (nuevo == _filtro) return;
    // A longer filter that holds the previous one can only hide rows: only the rows shown now
    // are looked at.
    const bool estrecha = !_filtro.isEmpty() && nuevo.contains(_filtro);
    _filtro = nuevo;
    // Example: going from "ab" to "abc", a hidden row already fails "ab", so it fails "abc" too.
    // acepta still checks the criterion on the shown rows.
    if (estrecha) {
        std::vector<int> quedan;
        quedan.reserve(_aFuente.size());
        for (int f : _aFuente) {
            if (acepta(f)) quedan.push_back(f);
        }
        mostrarSolo(std::move(quedan));
    } else {
        mostrarSolo(aceptadas());
    }
}

void FiltroLista::establecerCriterio(Criterio criterio) {
    // Every source row is judged again. An empty criterion is skipped by acepta, so all rows pass
    // it.
    _criterio = std::move(criterio);
    reaplicarCriterio();
}

void FiltroLista::reaplicarCriterio() { mostrarSolo(aceptadas()); }

std::vector<int> FiltroLista::aceptadas() const {
    std::vector<int> resultado;
    // Without a source, no row is accepted.
    const int n = sourceModel() ? sourceModel()->rowCount() : 0;
    resultado.reserve(static_cast<std::size_t>(n));
    for (int f = 0; f < n; ++f) {
        if (acepta(f)) resultado.push_back(f);
    }
    return resultado;
}

// nuevas must be ascending source rows. One merge walks both sorted lists: a row only in the
// current list joins a run to remove, a row only in nuevas joins a run to insert, and a row in
// both stays.
void FiltroLista::mostrarSolo(std::vector<int> nuevas) {
    // The runs of shown rows that go (positions among those shown now) and of rows that come
    // (positions among the new ones), both ascending.
    struct Tramo {
        int desde, hasta;
    };
    std::vector<Tramo> quitar, poner;
    bool enSitio = true;
    // Example: shown {1,3,5,7}, new {1,4,5,8}. Rows 3 and 7 go (positions 1 and 3); rows 4 and 8
    // come (new positions 1 and 3). Removing position 3, then 1, leaves {1,5}. Inserting new[1] at
    // 1 and new[3] at 3 gives {1,4,5,8}.
    for (std::size_t p = 0, q = 0; p < _aFuente.size() || q < nuevas.size();) {
        if (q == nuevas.size() || (p < _aFuente.size() && _aFuente[p] < nuevas[q])) {
            const int fila = static_cast<int>(p++);
            if (!quitar.empty() && quitar.back().hasta == fila - 1) quitar.back().hasta = fila;
            else quitar.push_back({fila, fila});
        } else if (p == _aFuente.size() || nuevas[q] < _aFuente[p]) {
            const int fila = static_cast<int>(q++);
            if (!poner.empty() && poner.back().hasta == fila - 1) poner.back().hasta = fila;
            else poner.push_back({fila, fila});
        } else {
            ++p;
            ++q;
        }
        // Past kTramosEnSitio runs, the merge stops and the change becomes one reset. Each run
        // would cost its own rehacerDeFuente and its own signals.
        if (quitar.size() + poner.size() > kTramosEnSitio) {
            enSitio = false;
            break;
        }
    }
    if (!enSitio) {
        beginResetModel();
        _aFuente = std::move(nuevas);
        rehacerDeFuente();
        endResetModel();
        return;
    }
    // From the last run that goes, so the positions of the earlier ones hold; then the runs that
    // come from the first, each at its final place.
    for (auto t = quitar.rbegin(); t != quitar.rend(); ++t) {
        beginRemoveRows({}, t->desde, t->hasta);
        _aFuente.erase(_aFuente.begin() + t->desde, _aFuente.begin() + t->hasta + 1);
        // The inverse map is rebuilt inside each begin/end pair, so views handling endRemoveRows
        // already see a consistent mapping.
        rehacerDeFuente();
        endRemoveRows();
    }
    for (const Tramo& t : poner) {
        beginInsertRows({}, t.desde, t.hasta);
        _aFuente.insert(_aFuente.begin() + t.desde, nuevas.begin() + t.desde, nuevas.begin() + t.hasta + 1);
        rehacerDeFuente();
        endInsertRows();
    }
}

bool FiltroLista::acepta(int filaFuente) const {
    // The criterion is asked first. The search role is the same for the whole row, so column 0
    // serves.
    if (_criterio && !_criterio(filaFuente)) return false;
    if (_filtro.isEmpty()) return true;
    return sourceModel()->index(filaFuente, 0).data(rol::textoBusqueda).toString().contains(_filtro);
}

void FiltroLista::rehacerDeFuente() {
    // Spans every source row: -1 for a hidden row, otherwise its shown position. _aFuente must
    // hold only rows below the source's count.
    _deFuente.assign(sourceModel() ? static_cast<std::size_t>(sourceModel()->rowCount()) : 0, -1);
    for (std::size_t i = 0; i < _aFuente.size(); ++i) _deFuente[static_cast<std::size_t>(_aFuente[i])] = static_cast<int>(i);
}

void FiltroLista::filtrarTodo() {
    _aFuente = aceptadas();
    rehacerDeFuente();
}

int FiltroLista::posicionDe(int filaFuente) const {
    // Needs _aFuente ascending. Gives the position a source row has, or would take if shown; in
    // {1,4,9}, row 5 gives 2.
    return static_cast<int>(std::lower_bound(_aFuente.begin(), _aFuente.end(), filaFuente) - _aFuente.begin());
}

QModelIndex FiltroLista::mapToSource(const QModelIndex& indice) const {
    if (!indice.isValid() || !sourceModel()) return {};
    // A row outside the shown range maps to an invalid index.
    if (indice.row() < 0 || static_cast<std::size_t>(indice.row()) >= _aFuente.size()) return {};
    return sourceModel()->index(_aFuente[static_cast<std::size_t>(indice.row())], indice.column());
}

QModelIndex FiltroLista::mapFromSource(const QModelIndex& indiceFuente) const {
    // Indexes of another model, hidden rows and rows past the inverse map all give an invalid
    // index.
    if (!indiceFuente.isValid() || indiceFuente.model() != sourceModel()) return {};
    const auto fila = static_cast<std::size_t>(indiceFuente.row());
    if (fila >= _deFuente.size() || _deFuente[fila] < 0) return {};
    return createIndex(_deFuente[fila], indiceFuente.column());
}

QModelIndex FiltroLista::index(int fila, int columna, const QModelIndex& padre) const {
    if (padre.isValid() || fila < 0 || columna < 0 || fila >= rowCount() || columna >= columnCount()) return {};
    return createIndex(fila, columna);
}

QModelIndex FiltroLista::parent(const QModelIndex&) const { return {}; }

int FiltroLista::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(_aFuente.size());
}

int FiltroLista::columnCount(const QModelIndex& padre) const {
    return padre.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool FiltroLista::hasChildren(const QModelIndex& padre) const { return !padre.isValid() && rowCount() > 0; }

// Resolved anew through index, so the index passed is never consulted.
QModelIndex FiltroLista::sibling(int fila, int columna, const QModelIndex&) const { return index(fila, columna); }

QVariant FiltroLista::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    // The columns are those of the list, also when no row is shown.
    if (!sourceModel() || orientacion != Qt::Horizontal) return {};
    return sourceModel()->headerData(seccion, orientacion, rol);
}

void FiltroLista::alInsertarFuente(const QModelIndex& padre, int primera, int ultima) {
    if (padre.isValid()) return;
    const int cuantas = ultima - primera + 1;
    // Rows added at the end (a large delivery arrives so, piece by piece) leave the mapping of
    // the others as it is.
    const bool alFinal = static_cast<std::size_t>(primera) == _deFuente.size();
    if (!alFinal) {
        // The rows already shown keep their place; those after the insertion moved down.
        for (int& f : _aFuente) {
            if (f >= primera) f += cuantas;
        }
    }
    std::vector<int> nuevas;
    // The source already holds the new rows when rowsInserted arrives, so acepta can read them.
    for (int f = primera; f <= ultima; ++f) {
        if (acepta(f)) nuevas.push_back(f);
    }
    // For an append, the accepted rows went to the end of _aFuente, so only the new tail of
    // _deFuente is filled. A middle insertion renumbered source rows, so the whole map is rebuilt.
    const auto alDia = [&] {
        if (!alFinal) {
            rehacerDeFuente();
            return;
        }
        _deFuente.resize(_deFuente.size() + static_cast<std::size_t>(cuantas), -1);
        for (std::size_t i = _aFuente.size() - nuevas.size(); i < _aFuente.size(); ++i) {
            _deFuente[static_cast<std::size_t>(_aFuente[i])] = static_cast<int>(i);
        }
    };
    if (nuevas.empty()) {
        // Even when none of the new rows is shown, _deFuente must grow or be renumbered to follow
        // the source.
        alDia();
        return;
    }
    // After the shift, shown rows before primera stay lower and the rest exceed ultima. The lower
    // bound of primera is therefore where the run belongs. Example: shown {2,6}, rows 4–5 inserted
    // and accepted; 6 becomes 8, position 1, result {2,4,5,8}.
    const int posicion = posicionDe(primera);
    beginInsertRows({}, posicion, posicion + static_cast<int>(nuevas.size()) - 1);
    _aFuente.insert(_aFuente.begin() + posicion, nuevas.begin(), nuevas.end());
    alDia();
    endInsertRows();
}

void FiltroLista::alIrAQuitarFuente(const QModelIndex& padre, int primera, int ultima) {
    if (padre.isValid()) return;
    // Runs while the source rows still exist. Shown positions in [desde, hasta) are exactly those
    // of source rows primera..ultima, and they leave the proxy before the source drops them.
    const int desde = posicionDe(primera);
    const int hasta = posicionDe(ultima + 1);
    if (desde >= hasta) return;
    beginRemoveRows({}, desde, hasta - 1);
    _aFuente.erase(_aFuente.begin() + desde, _aFuente.begin() + hasta);
    endRemoveRows();
}

void FiltroLista::alQuitarFuente(const QModelIndex& padre, int primera, int ultima) {
    if (padre.isValid()) return;
    const int cuantas = ultima - primera + 1;
    // The source has dropped the rows. Shown numbers above the gap move down by the count, and the
    // inverse map is resized to the smaller source.
    for (int& f : _aFuente) {
        if (f > ultima) f -= cuantas;
    }
    rehacerDeFuente();
}

void FiltroLista::alCambiarFuente(const QModelIndex& arriba, const QModelIndex& abajo, const QList<int>& roles) {
    // Only top-level changes are handled. Each changed row is judged again, since its text or what
    // the criterion reads may have changed.
    if (!arriba.isValid() || arriba.parent().isValid()) return;
    int inicio = -1, fin = -1;  // a run of shown rows to announce as changed
    auto avisar = [&] {
        if (inicio >= 0) emit dataChanged(index(inicio, arriba.column()), index(fin, abajo.column()), roles);
        inicio = -1;
    };
    for (int f = arriba.row(); f <= abajo.row(); ++f) {
        // Three cases: still shown and passing joins a run of shown rows to announce; shown but
        // failing leaves; hidden but passing comes in at its sorted place.
        const int mostrada = _deFuente[static_cast<std::size_t>(f)];
        const bool pasa = acepta(f);
        if (mostrada >= 0 && pasa) {
            if (inicio >= 0 && mostrada == fin + 1) {
                fin = mostrada;
            } else {
                avisar();
                inicio = fin = mostrada;
            }
        } else if (mostrada >= 0) {
            // The pending run is announced before any removal or insertion, since those shift the
            // positions it names.
            avisar();
            beginRemoveRows({}, mostrada, mostrada);
            _aFuente.erase(_aFuente.begin() + mostrada);
            // Rebuilding the inverse map here keeps later lookups in this loop right after
            // positions shift.
            rehacerDeFuente();
            endRemoveRows();
        } else if (pasa) {
            avisar();
            // The new row enters at its sorted position among the shown rows, like posicionDe's
            // example.
            const int posicion = posicionDe(f);
            beginInsertRows({}, posicion, posicion);
            _aFuente.insert(_aFuente.begin() + posicion, f);
            rehacerDeFuente();
            endInsertRows();
        }
    }
    avisar();
}

void FiltroLista::alIrACambiarDisposicion() {
    // The source is about to reorder. The proxy announces its own change and remembers its
    // persistent indexes, with the source indexes behind them.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    _persistentesPropios = persistentIndexList();
    _persistentesFuente.clear();
    for (const QModelIndex& i : std::as_const(_persistentesPropios)) _persistentesFuente << mapToSource(i);
}

void FiltroLista::alCambiarDisposicion() {
    // After the source reorder, the shown set is recomputed and each saved source index is mapped
    // back. One whose row is now hidden maps to an invalid index.
    filtrarTodo();
    QModelIndexList nuevos;
    nuevos.reserve(_persistentesPropios.size());
    for (const QPersistentModelIndex& i : std::as_const(_persistentesFuente)) nuevos << mapFromSource(i);
    changePersistentIndexList(_persistentesPropios, nuevos);
    _persistentesPropios.clear();
    _persistentesFuente.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace korvan
