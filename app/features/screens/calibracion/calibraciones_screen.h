#pragma once

#include "models/calibracion_acreditada_model.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvan {

class CalibracionAcreditadaProvider;
class EmpresaProvider;
class EquipoProvider;
class RaizApp;
class UbicacionProvider;
class UserProvider;

// What the accredited-calibration screens reach of the root.
struct ContextoCalibracion {
    QPointer<CalibracionAcreditadaProvider> calibraciones;
    QPointer<UserProvider> usuarios;
    QPointer<EmpresaProvider> empresas;
    QPointer<UbicacionProvider> ubicaciones;
    QPointer<EquipoProvider> equipos;

    static ContextoCalibracion de(RaizApp& raiz);
};

// The requests for calibration at an accredited laboratory: a state filter, the sync banner, the
// list (a table from 760 px, cards below), the empty state, and for users who may create requests
// the button that opens the request form. After its first frame it downloads and reloads; it
// follows every change of the holder and of the user directory.
class CalibracionesScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<CalibracionAcreditadaModel>;
    enum class Contenido { cargando, lista, vacio };

    explicit CalibracionesScreen(ContextoCalibracion contexto, QWidget* padre = nullptr);

    const QString& filtro() const { return _filtro; }
    void elegirFiltro(const QString& filtro);
    Contenido contenido() const;
    Lista* lista() const { return _lista; }
    QList<QPushButton*> chips() const { return _chips; }
    QPushButton* botonNueva() const { return _nueva; }
    QWidget* banner() const { return _banner; }
    void abrirDetalle(const QString& id);
    void nuevaSolicitud();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void actualizar();
    void actualizarBoton();

    ContextoCalibracion _ctx;
    QString _filtro;
    bool _pintada = false;
    QVBoxLayout* _cuerpo = nullptr;
    QWidget* _banner = nullptr;
    QList<QPushButton*> _chips;
    QStackedWidget* _contenido = nullptr;
    Lista* _lista = nullptr;
    QPushButton* _nueva = nullptr;
};

}  // namespace korvan
