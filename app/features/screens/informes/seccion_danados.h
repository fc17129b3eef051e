#pragma once

// The damaged parts of the technician's own stock on the report form: the search over the parts
// the technician holds (every match, through the shared list), the entries with their quantity
// and reason, and their removal (a stored one is deleted at once through the write-offs' holder).

#include "models/inventario_model.h"
#include "widgets/lista_responsiva.h"

#include <QMap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace korvan {

class InformeGeneralScreen;
class RepuestoDadoDeBajaProvider;

// A row of the search: the part, the technician's balance and whether it is listed already.
struct FilaBusquedaDanado {
    InventarioModel repuesto;
    double saldo = 0;
    bool agregado = false;
    bool operator==(const FilaBusquedaDanado&) const = default;
};

class SeccionDanados : public QWidget {
    Q_OBJECT
public:
    SeccionDanados(InformeGeneralScreen& pantalla, RepuestoDadoDeBajaProvider& bajas);

    void refrescar();
    QLineEdit* busqueda() const { return _busqueda; }
    ListaResponsiva<FilaBusquedaDanado>* resultados() const { return _resultados; }
    // The entries shown, in list order.
    int entradas() const { return static_cast<int>(_entradas.size()); }
    QWidget* entrada(int indice) const { return _entradas.at(static_cast<std::size_t>(indice)); }

    void agregar(const FilaBusquedaDanado& fila);
    void aumentar(std::size_t indice);
    void disminuir(std::size_t indice);
    void eliminar(std::size_t indice);

private:
    void _buscar();
    void _reconstruirEntradas();

    InformeGeneralScreen& _pantalla;
    RepuestoDadoDeBajaProvider& _bajas;
    QLineEdit* _busqueda;
    ListaResponsiva<FilaBusquedaDanado>* _resultados;
    QWidget* _registrados;
    QVBoxLayout* _filas;
    std::vector<QWidget*> _entradas;
    QString _firma;
    bool _refrescando = false;
};

}  // namespace korvan
