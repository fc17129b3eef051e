#pragma once

// A list of entries grouped under headings (the devices of each user, the permissions of each
// module): one item model shown by one tree view with a painted delegate, never a widget per
// row. A group heading shows a title and a second line and opens or closes its group when
// tapped; an entry shows a tinted icon, a title, a second line and, at its end, either a button
// or a drop-down showing a value. Pressing that end (or Enter on the entry) is reported with
// `finalPulsado`; what it does is the screen's.
//
// Groups are fed whole; when the groups and entries are the same ones as before (by key) only
// their texts change in place, so the scroll position, the open groups and the current entry
// stay.

#include <QColor>
#include <QIcon>
#include <QString>
#include <QTreeView>

#include <vector>

namespace korvan {

struct ElementoAgrupado {
    enum class Final { ninguno, boton, desplegable };
    QString clave{};
    QIcon icono{};
    QColor colorIcono{};
    QString titulo{};
    QString subtitulo{};
    Final final = Final::ninguno;
    QString textoFinal{};  // the button's text, or the value the drop-down shows
    bool operator==(const ElementoAgrupado& otro) const;
};

struct GrupoAgrupado {
    QString clave{};
    QString titulo{};
    QString subtitulo{};
    std::vector<ElementoAgrupado> elementos{};
};

class ModeloAgrupado;

class ListaAgrupada : public QTreeView {
    Q_OBJECT
public:
    // Data roles beside Qt's Display (title) and Decoration (icon).
    static constexpr int kRolSubtitulo = Qt::UserRole + 1;
    static constexpr int kRolTextoFinal = Qt::UserRole + 2;
    static constexpr int kRolTipoFinal = Qt::UserRole + 3;
    static constexpr int kRolEsGrupo = Qt::UserRole + 4;

    // `abiertos`: whether a group shown for the first time starts open.
    explicit ListaAgrupada(bool abiertos, QWidget* padre = nullptr);

    void establecerGrupos(std::vector<GrupoAgrupado> grupos);
    const std::vector<GrupoAgrupado>& grupos() const;

    // The index of an entry (or of a group heading, with `elemento` -1).
    QModelIndex indice(int grupo, int elemento = -1) const;
    // Where the end control of the entry is drawn, in the viewport's coordinates.
    QRect rectFinal(const QModelIndex& indice) const;

signals:
    void finalPulsado(int grupo, int elemento);

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    ModeloAgrupado* _modelo;
    bool _abiertos;
};

}  // namespace korvan
