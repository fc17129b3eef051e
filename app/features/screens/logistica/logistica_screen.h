#pragma once

#include "models/certificado_emitido_model.h"
#include "models/proceso_logistica_model.h"
#include "widgets/capa_modal.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <vector>

class QAction;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace korvan {

// Two copies of a process are one row unchanged when their documents are equal (a copy of one
// model shares its document, so the list's comparison of rows it already holds is one address
// test).
inline bool operator==(const ProcesoLogisticaModel& a, const ProcesoLogisticaModel& b) {
    return &a.mapa() == &b.mapa() || a.mapa() == b.mapa();
}

class ArchivosSoporteWidget;
class LogisticaProvider;
class RaizApp;
class UserProvider;

// What the logistics screen reaches of the root.
struct ContextoLogistica {
    QPointer<LogisticaProvider> logistica;
    QPointer<UserProvider> usuarios;

    static ContextoLogistica de(RaizApp& raiz);
};

// The work list of logistics: two tabs ("Equipos intervenidos", "Calibración acreditada"), each
// with the synchronisation banner, four tiles counting the tab's processes by state, five state
// chips (one choice shared by both tabs) and the tab's processes on the shared list (a table from
// 760 px, cards below) or the empty state. A row opens the detail, the laboratory report and,
// for a user who may manage logistics, the dialog of the process's next step. After its first
// frame, on "Actualizar" (the pull of a touch screen) it downloads and reloads.
class LogisticaScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<ProcesoLogisticaModel>;
    enum class Contenido { cargando, lista, vacio };

    explicit LogisticaScreen(ContextoLogistica contexto, QWidget* padre = nullptr);

    int pestana() const;
    void elegirPestana(int pestana);
    const QString& filtro() const { return _filtro; }
    void elegirFiltro(const QString& filtro);
    // The download and reload ("Actualizar", the pull of a tab).
    void actualizarDesdeServidor();

    Contenido contenido(int pestana) const;
    Lista* lista(int pestana) const { return _paginas[static_cast<std::size_t>(pestana)].lista; }
    const QList<QPushButton*>& chips(int pestana) const { return _paginas[static_cast<std::size_t>(pestana)].chips; }
    QWidget* banner(int pestana) const { return _paginas[static_cast<std::size_t>(pestana)].banner; }
    QWidget* rejilla(int pestana) const { return _paginas[static_cast<std::size_t>(pestana)].rejilla; }
    QTabBar* pestanas() const { return _pestanas; }
    QAction* accionActualizar() const { return _actualizar; }

    // The actions of a row.
    void abrirDetalle(const ProcesoLogisticaModel& proceso);
    void abrirInformeLab(const ProcesoLogisticaModel& proceso);
    void abrirPaso(const ProcesoLogisticaModel& proceso);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Pagina {
        QString tipo;
        QWidget* raiz = nullptr;
        QVBoxLayout* columna = nullptr;
        QWidget* banner = nullptr;
        QWidget* rejilla = nullptr;
        QList<QPushButton*> chips;
        QStackedWidget* contenido = nullptr;
        Lista* lista = nullptr;
    };
    struct Flujos;

    void construirPagina(Pagina& pagina);
    QList<AccionFila> accionesDe(const ProcesoLogisticaModel& p) const;
    void actualizar();
    void actualizarPermiso();
    void aplicarFiltro();
    void mostrarContenido(Pagina& pagina);

    ContextoLogistica _ctx;
    QString _filtro;
    bool _pintada = false;
    bool _puedeActuar = false;
    QAction* _actualizar = nullptr;
    QTabBar* _pestanas = nullptr;
    QStackedWidget* _pilaPestanas = nullptr;
    std::array<Pagina, 2> _paginas;
};

// The detail of one process, a sheet from the bottom of the window: the heading with its state,
// the label-value lines, the supporting files, the certificates issued for its origin and the
// button to the instrument's history. It closes when any of them opens a page.
class DetalleLogistica : public CapaModal {
    Q_OBJECT
public:
    DetalleLogistica(QWidget* contexto, ProcesoLogisticaModel proceso, std::vector<CertificadoEmitidoModel> certificados);

    const ProcesoLogisticaModel& proceso() const { return _proceso; }
    ArchivosSoporteWidget* soportes() const { return _soportes; }
    const QList<QPushButton*>& botonesCertificado() const { return _certificados; }
    QPushButton* botonHojaVida() const { return _hojaVida; }

    // A certificate's tap: its PDF, then the preview page; a failure is shown over the sheet.
    void abrirCertificado(int indice);
    void abrirHojaVida();

    // Closes the sheet as soon as the navigator of `pantalla` shows another page.
    void cerrarAlCambiarPagina(QWidget* pantalla);

private:
    struct Flujos;
    ProcesoLogisticaModel _proceso;
    std::vector<CertificadoEmitidoModel> _listaCertificados;
    ArchivosSoporteWidget* _soportes = nullptr;
    QList<QPushButton*> _certificados;
    QPushButton* _hojaVida = nullptr;
    QPointer<QWidget> _pantalla;
};

}  // namespace korvan
