#pragma once

#include "screens/agenda/contexto_agenda.h"
#include "screens/agenda/reglas_agenda.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvan {

// The month grid of the agenda: the weekday header and one row per week, rows of equal height
// sharing the widget's height. A day shows its number (in an orange circle when selected, a
// light one when it is today), an orange dot when services stand on it and up to four dots in
// its technicians' colours. A tap on a day gives it with `diaTocado`; blank cells do nothing. By
// keyboard the arrows move the selection by a day or a week (`moverSeleccion`) and Enter or Space
// gives the selected day.
class CuadriculaMes : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAltoEncabezado = 28;

    explicit CuadriculaMes(QWidget* padre = nullptr);

    void establecer(reglas_agenda::MesAgenda mes, QDate seleccionado, QDate hoy);
    const reglas_agenda::MesAgenda& mes() const { return _mes; }
    // The cell of `dia` (an empty rectangle when it is not in the month shown).
    QRect celdaDe(QDate dia) const;

    QSize sizeHint() const override { return {560, 420}; }
    QSize minimumSizeHint() const override { return {280, 200}; }

signals:
    void diaTocado(QDate dia);
    void moverSeleccion(int dias);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    QRect celda(int posicion) const;

    reglas_agenda::MesAgenda _mes;
    QDate _seleccionado;
    QDate _hoy;
};

// The legend of the technicians: a dot in each one's colour and his name, flowing in lines.
class LeyendaTecnicos : public QWidget {
    Q_OBJECT
public:
    struct Entrada {
        QString nombre;
        QColor color;
    };
    explicit LeyendaTecnicos(QWidget* padre = nullptr);

    void establecer(std::vector<Entrada> entradas);
    const std::vector<Entrada>& entradas() const { return _entradas; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    // Places every entry for `ancho`; gives the height used.
    int colocar(int ancho, std::vector<QRect>* cajas) const;

    std::vector<Entrada> _entradas;
};

// The technical services on a month calendar ("Agenda de Servicios"): a search by company, the
// legend of the technicians, the month bar, the grid, and for a user who may schedule services
// the add button that opens the new-service form. A tap on a day opens that day's list. It
// follows every change of the services, the signed-in user and the companies.
class AgendaScreen : public QWidget {
    Q_OBJECT
public:
    explicit AgendaScreen(ContextoAgenda contexto, QWidget* padre = nullptr);

    QLineEdit* busqueda() const { return _busqueda; }
    CuadriculaMes* cuadricula() const { return _cuadricula; }
    LeyendaTecnicos* leyenda() const { return _leyenda; }
    QLabel* tituloMes() const { return _titulo; }
    QToolButton* botonAnterior() const { return _anterior; }
    QToolButton* botonSiguiente() const { return _siguiente; }
    // None for a user who may not schedule services.
    QPushButton* botonAgregar() const { return _agregar; }
    QDate mesMostrado() const { return _mes; }
    QDate diaSeleccionado() const { return _seleccionado; }
    const reglas_agenda::IndiceAgenda& indice() const { return _indice; }

    void mostrarMes(QDate mes);
    // The selected day moved by `dias` (the month shown follows it).
    void moverSeleccion(int dias);
    // As a tap on the day: it becomes the selected day and its list opens.
    void abrirDia(QDate dia);
    // As a tap on the add button: the new-service form opens.
    void agregarServicio();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void reconstruirIndice();
    void dibujarMes();
    void colocarAgregar();

    ContextoAgenda _contexto;
    QPointer<ServicioTecnicoProvider> _servicios;
    QPointer<UserProvider> _usuarios;
    QPointer<EmpresaProvider> _empresas;
    reglas_agenda::IndiceAgenda _indice;
    QString _textoBusqueda;
    QDate _mes;
    QDate _seleccionado;
    bool _pintada = false;

    QVBoxLayout* _cuerpo;
    QLineEdit* _busqueda;
    LeyendaTecnicos* _leyenda;
    QLabel* _titulo;
    QToolButton* _anterior;
    QToolButton* _siguiente;
    CuadriculaMes* _cuadricula;
    QPushButton* _agregar = nullptr;
};

}  // namespace korvan
