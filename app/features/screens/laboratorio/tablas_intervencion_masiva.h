#pragma once

// The mass tables of the work list as one model and one view: each mass request is a heading row
// (its id, its count, the hint, the column titles and its two buttons) followed by one row per
// item, whose tick box lives in the model with the request's selection. The view paints the
// rows; a press on a tick box, a button or "Abrir" is reported by its signal. Never a widget per
// row, so thousands of items stay one view. The view is as high as all its rows (the page around
// it scrolls) and scrolls only sideways, when the tables are wider than it.

#include "models/equipo_en_servicio_model.h"
#include "screens/laboratorio/reglas_trabajo_laboratorio.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QSet>
#include <QString>

#include <vector>

namespace korvan {

class ModeloTablasMasivas : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Tipo { cabecera, equipo };
    struct Fila {
        Tipo tipo = Tipo::cabecera;
        QString solicitudId;
        int cuantos = 0;  // a heading: the rows of its table
        EquipoEnServicioModel equipo;  // an item row
    };
    static constexpr int kRolTipo = Qt::UserRole + 1;

    explicit ModeloTablasMasivas(QObject* padre = nullptr);

    // Takes the mass groups of a derived work list: when the same rows come back each is compared
    // with its item in place and only the changed ones are copied and announced; else the model
    // is laid out again. A request's selection
    // is created empty when its table first appears and kept while the screen lives.
    void establecer(const std::vector<reglas_trabajo_lab::GrupoMasivo>& grupos);

    int rowCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

    const Fila& fila(int i) const { return _filas[static_cast<std::size_t>(i)]; }
    int filas() const { return static_cast<int>(_filas.size()); }
    // The row of a request's heading, -1 when it has no table.
    int filaCabecera(const QString& solicitudId) const { return _cabeceras.value(solicitudId, -1); }
    // The items of a request's table, in order.
    std::vector<EquipoEnServicioModel> equiposDe(const QString& solicitudId) const;
    QSet<QString> seleccion(const QString& solicitudId) const { return _seleccion.value(solicitudId); }
    // Whether the tick of row `i` may change now.
    bool marcable(int i) const;
    // Ticks or unticks an item row (only when it may change).
    void alternar(int i);
    // "Seleccionar todos" / "Quitar selección" of a request.
    void alternarTodos(const QString& solicitudId);
    void vaciar(const QString& solicitudId);
    // The heading's buttons' texts.
    QString textoSeleccionar(const QString& solicitudId) const;
    QString textoIntervenir(const QString& solicitudId) const;

    bool ocupado() const { return _ocupado; }
    void establecerOcupado(bool ocupado);

private:
    // Whether `grupos` give the rows held, in their order (the same requests and items).
    bool mismasFilas(const std::vector<reglas_trabajo_lab::GrupoMasivo>& grupos) const;
    void cambioEnSolicitud(const QString& solicitudId);

    std::vector<Fila> _filas;
    QHash<QString, int> _cabeceras;
    QHash<QString, QSet<QString>> _seleccion;
    bool _ocupado = false;
};

class VistaTablasMasivas : public QListView {
    Q_OBJECT
public:
    explicit VistaTablasMasivas(ModeloTablasMasivas* modelo, QWidget* padre = nullptr);
    ModeloTablasMasivas* modelo() const { return _modelo; }

    // Where the parts of a row are, in the viewport's coordinates (empty when not laid out).
    QRect rectSeleccionar(int fila) const;
    QRect rectIntervenir(int fila) const;
    QRect rectCasilla(int fila) const;
    QRect rectAbrir(int fila) const;

signals:
    void abrirPulsado(int fila);
    void intervenirPulsado(const QString& solicitudId);

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void updateGeometries() override;

private:
    ModeloTablasMasivas* _modelo;
};

}  // namespace korvan
