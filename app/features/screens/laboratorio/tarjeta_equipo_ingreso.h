#pragma once

#include "models/equipo_model.h"
#include "screens/laboratorio/reglas_ingreso.h"
#include "widgets/lista_responsiva.h"
#include "widgets/tarjeta.h"

#include <QPointer>

#include <map>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace korvan {

class DetalleEquipoServicioScreen;
class EquipoProvider;

// The form of one instrument of an individual request: its serials (the serial field looks the
// catalogue up while it is typed and lists the matches under it), name, brand, model, measuring
// range, location and, in a folding panel, its service types with the other service's text.
// Every change goes to the screen's entry of the instrument; the screen shows the entry again
// through `mostrar`.
class TarjetaEquipoIngreso : public Tarjeta {
    Q_OBJECT
public:
    enum class Campo { serial, serialInterno, nombre, marca, modelo, capacidad, ubicacion, otroServicio };
    using ListaSugerencias = ListaResponsiva<EquipoModel>;

    TarjetaEquipoIngreso(DetalleEquipoServicioScreen& pantalla, int indice, EquipoProvider& catalogo, QWidget* padre = nullptr);

    int indice() const { return _indice; }
    QWidget* campo(Campo campo) const;
    QLineEdit* linea(Campo campo) const;
    QCheckBox* servicio(const QString& etiqueta) const;
    QToolButton* panelServicios() const { return _plegable; }
    QWidget* cuerpoServicios() const { return _cuerpoServicios; }
    ListaSugerencias* sugerencias() const { return _sugerencias; }
    // The suggestions shown now (the catalogue instruments whose serial holds the query).
    int numeroSugerencias() const;
    std::vector<EquipoModel> sugerenciasMostradas() const;

    // Shows the entry as the screen holds it.
    void mostrar(const reglas_ingreso::EntradaEquipo& entrada);
    // The suggestions for `consulta` (trimmed, lower case; empty: none).
    void buscar(const QString& consulta);

private:
    // The field's changes go to the entry (quiet while `mostrar` writes it).
    void seguirCampo(Campo campo);
    void alEditarSerial(const QString& texto);
    void alMarcarServicio(const QString& etiqueta, bool marcado);
    void mostrarCatalogo();
    void mostrarSugerencias();

    QPointer<DetalleEquipoServicioScreen> _pantalla;
    int _indice;
    QPointer<EquipoProvider> _catalogo;
    QString _consulta;
    // While `mostrar` writes the fields, their listeners stay quiet.
    bool _mostrando = false;
    std::map<Campo, QWidget*> _campos;
    std::map<QString, QCheckBox*> _servicios;
    QToolButton* _plegable = nullptr;
    QWidget* _cuerpoServicios = nullptr;
    QWidget* _otro = nullptr;
    ListaSugerencias* _sugerencias = nullptr;
};

}  // namespace korvan
