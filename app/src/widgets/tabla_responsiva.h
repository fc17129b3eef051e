#pragma once

// A list of rows shown as a table when the width available to it reaches a threshold (760 by
// default) and as one card per row below it.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class QLabel;
class QVBoxLayout;

namespace korvan {

template <typename Fila>
struct ColumnaTabla {
    QString titulo;
    // Builds the control shown in this column's cell for a row.
    std::function<QWidget*(const Fila&)> celda;
};

// A cell showing a text as plain text, in the font of the form it is placed in.
QLabel* celdaTexto(const QString& texto);

class TablaResponsivaBase : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kAnchoMinimo = 760;
    enum class Forma { tabla, tarjetas };

    // The form drawn now. The content is built when the widget first gets its size and again
    // whenever its width crosses the threshold.
    Forma forma() const { return _forma; }

protected:
    struct Datos {
        QStringList titulos;
        int filas = 0;
        std::function<QWidget*(int columna, int fila)> celda;
        std::function<QList<QWidget*>(int fila)> acciones;  // empty: no actions
        std::function<void(int fila)> alTocar;              // empty: rows do not react to taps
        qreal anchoMinimo = kAnchoMinimo;
    };
    TablaResponsivaBase(Datos datos, QWidget* padre);

    void resizeEvent(QResizeEvent* evento) override;

private:
    void construir(Forma forma);
    QWidget* construirTabla();
    QWidget* construirTarjetas();
    void tocar(int fila);

    Datos _datos;
    QVBoxLayout* _disposicion;
    QPointer<QWidget> _contenido;
    Forma _forma = Forma::tarjetas;
};

template <typename Fila>
class TablaResponsiva : public TablaResponsivaBase {
public:
    struct Propiedades {
        QList<Fila> filas{};
        QList<ColumnaTabla<Fila>> columnas{};  // at least one
        // The action controls (buttons) of a row.
        std::function<QList<QWidget*>(const Fila&)> acciones{};
        // Called with a row when it is tapped, once the tap's event has been handled (so it may
        // replace or remove the table).
        std::function<void(const Fila&)> alTocar{};
        qreal anchoMinimo = kAnchoMinimo;
    };

    explicit TablaResponsiva(Propiedades propiedades, QWidget* padre = nullptr)
        : TablaResponsivaBase(datosDe(std::make_shared<const Propiedades>(std::move(propiedades))), padre) {}

private:
    static Datos datosDe(std::shared_ptr<const Propiedades> p) {
        Datos datos;
        for (const auto& columna : p->columnas) datos.titulos << columna.titulo;
        datos.filas = static_cast<int>(p->filas.size());
        datos.celda = [p](int columna, int fila) { return p->columnas[columna].celda(p->filas[fila]); };
        if (p->acciones) datos.acciones = [p](int fila) { return p->acciones(p->filas[fila]); };
        if (p->alTocar) datos.alTocar = [p](int fila) { p->alTocar(p->filas[fila]); };
        datos.anchoMinimo = p->anchoMinimo;
        return datos;
    }
};

}  // namespace korvan
