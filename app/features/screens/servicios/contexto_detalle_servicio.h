#pragma once

// The shared objects the service detail and its tabs work with, all owned by the root and alive
// as long as the screen.

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

#include <QString>

namespace korvan {

class AppDatabase;
class ContactoProvider;
class EmpresaProvider;
class EquipoIntervenidoProvider;
class EquipoProvider;
class EvidenciaFotograficaProvider;
class InventarioProvider;
class InventarioTecnicoProvider;
class RaizApp;
class RepuestoUtilizadoProvider;
class ServicioTecnicoProvider;
class UbicacionProvider;
class UserProvider;

struct ContextoDetalleServicio {
    AppDatabase& db;
    ServicioTecnicoProvider& servicios;
    UserProvider& usuarios;
    EmpresaProvider& empresas;
    UbicacionProvider& ubicaciones;
    ContactoProvider& contactos;
    EquipoProvider& catalogo;
    EquipoIntervenidoProvider& intervenidos;
    EvidenciaFotograficaProvider& evidencias;
    RepuestoUtilizadoProvider& repuestos;
    InventarioProvider& inventario;
    InventarioTecnicoProvider& inventarioTecnico;

    // The objects the root places (each created at its first lookup).
    static ContextoDetalleServicio de(RaizApp& raiz);
};

// ---- screen parts the tabs share ----

// A page that scrolls vertically; its column (16 from the edges, 12 apart) is given back.
QScrollArea* paginaDesplazable(QVBoxLayout*& columna, const QString& nombre);
// A datum: the label (bold, a fixed-width column) and the value beside it, wrapping.
QWidget* lineaDato(const QString& etiqueta, const QString& valor, int anchoEtiqueta = 190);
// A section: its title and a card holding `contenido`.
QWidget* seccionConTarjeta(const QString& titulo, QWidget* contenido);
// A text in the middle of its space (the empty states of the tabs).
QWidget* textoCentrado(const QString& texto, bool negrita = false);

}  // namespace korvan
