#pragma once

// The dialogs of a technician's balance screen: the assignment of a part of the general stock to
// the person ("Agregar repuesto"), the damaged parts the person wrote off that wait for their
// reception ("Repuestos dañados pendientes") and the note that none is waiting.

#include "models/inventario_model.h"
#include "models/inventario_tecnico_model.h"
#include "models/repuesto_dado_de_baja_model.h"
#include "widgets/capa_modal.h"
#include "widgets/lista_responsiva.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace korvan {

class GiroEnBoton;

// "Agregar repuesto", 450 wide: the part (a choice among `ofrecidos`), the line of its stock, the
// quantity ("1" at first), the warning while the quantity is above the chosen part's stock, the
// error line, "Cancelar" and "Asignar". "Asignar" checks the part and the quantity (the error
// line says what is wrong), then, busy ("Asignando...", everything off, neither Escape nor a tap
// outside closes it), hands the balance record to `asignar` one turn of the event loop later: the
// dialog ends once it returns, and shows its refusal in the error line (without the first
// "Exception: ") otherwise, open with what was typed. A tap outside ends it without result while
// it is not busy.
class AgregarRepuestoTecnicoDialog : public CapaModal {
    Q_OBJECT
public:
    static constexpr int kCancelar = 0;
    static constexpr int kAsignar = 1;
    // Writes the assignment; a refusal is raised.
    using Asignar = std::function<void(const InventarioTecnicoModel& asignacion)>;

    AgregarRepuestoTecnicoDialog(QWidget* contexto, std::vector<InventarioModel> ofrecidos, QString tecnicoId, Asignar asignar);

    // Opens it: true once an assignment was written and the dialog closed.
    static QCoro::Task<bool> ejecutar(AgregarRepuestoTecnicoDialog* dialogo);

    QComboBox* repuestos() const { return _repuestos; }
    QLineEdit* cantidad() const { return _cantidad; }
    // The lines as shown now (empty while hidden).
    QString lineaStock() const;
    QString advertencia() const;
    QString error() const;
    bool guardando() const { return _guardando; }

private:
    void elegir(int indice);
    void alEscribir();
    bool pulsar(int boton);
    void escribir(const InventarioTecnicoModel& asignacion);
    void establecerGuardando(bool guardando);
    void establecerError(const QString& texto);
    void redibujar();

    std::vector<InventarioModel> _ofrecidos;
    QString _tecnicoId;
    Asignar _asignar;
    std::optional<InventarioModel> _elegida;
    bool _guardando = false;
    QComboBox* _repuestos;
    QLabel* _stock;
    QLineEdit* _cantidad;
    QLabel* _advertencia;
    QLabel* _error;
    GiroEnBoton* _giro;
};

// "Repuestos dañados pendientes": the warning symbol, the title and × above the list of `pendientes`
// (at most 700 wide and 600 high, scrolling), one card each with "Recibir", and "Cerrar". × and
// "Cerrar" only close it. "Recibir" asks `alRecibir` whether the write-off may be chosen: the list
// closes with it, or shows the refusal's text in the error dialog over itself and stays open.
class DaniadosPendientesDialog : public CapaModal {
    Q_OBJECT
public:
    static constexpr int kRecibir = 1;
    using AlRecibir = std::function<std::optional<QString>(const RepuestoDadoDeBajaModel& baja)>;
    using Lista = ListaResponsiva<RepuestoDadoDeBajaModel>;

    DaniadosPendientesDialog(QWidget* contexto, const std::vector<RepuestoDadoDeBajaModel>& pendientes, AlRecibir alRecibir);

    // Opens it: the write-off whose "Recibir" closed it, none when it was closed otherwise.
    static QCoro::Task<std::optional<RepuestoDadoDeBajaModel>> ejecutar(DaniadosPendientesDialog* dialogo);

    Lista* lista() const { return _lista; }
    // Runs "Recibir" of the write-off with `id`.
    void recibir(const QString& id);

private:
    AlRecibir _alRecibir;
    Lista* _lista;
    std::optional<RepuestoDadoDeBajaModel> _elegida;
};

// "Repuestos dañados" with its check symbol: "No hay repuestos dañados pendientes de recibir." and
// "Cerrar".
QCoro::Task<> mostrarSinDaniadosPendientes(QWidget* contexto);

}  // namespace korvan
