#pragma once

#include "certificados/plantillas_certificado.h"
#include "models/certificado_emitido_model.h"
#include "models/certificado_origen.h"
#include "models/equipo_model.h"
#include "screens/certificados/reglas_certificados.h"
#include "widgets/capa_modal.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvan {

class CertificadoProvider;
class EmpresaProvider;
class EquipoProvider;
class RaizApp;
class UbicacionProvider;
class UserProvider;

// What the certificate screens reach of the root, and how they open a certificate: the template
// selector for an origin, the form for one template, origin and stored certificate. Both end
// when what they opened has closed.
struct ContextoCertificados {
    using AbrirSelector = std::function<QCoro::Task<>(QWidget* contexto, CertificadoOrigen origen)>;
    using AbrirFormulario = std::function<QCoro::Task<>(QWidget* contexto, PlantillaCertificado plantilla, CertificadoOrigen origen,
                                                        CertificadoEmitidoModel certificado)>;

    QPointer<CertificadoProvider> certificados;
    QPointer<UserProvider> usuarios;
    QPointer<EquipoProvider> equipos;
    QPointer<EmpresaProvider> empresas;
    QPointer<UbicacionProvider> ubicaciones;
    AbrirSelector abrirSelector;
    AbrirFormulario abrirFormulario;

    static ContextoCertificados de(RaizApp& raiz);
};

// Opens a listed certificate in its form, as an action of `pantalla` (which must stay shown):
// nothing for a template no catalogue entry has; the form reads the whole stored document.
void consultarCertificado(QWidget* pantalla, const ContextoCertificados& contexto, const CertificadoEmitidoModel& certificado);

// The dialog "Seleccione el equipo": a search over the catalogue's instruments (at most 60
// listed, in catalogue order); a tap ends it with the instrument.
class DialogoNuevoCertificado : public CapaModal {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<EquipoModel>;
    DialogoNuevoCertificado(QWidget* contexto, std::vector<EquipoModel> equipos);

    QLineEdit* busqueda() const { return _busqueda; }
    Lista* lista() const { return _lista; }
    QLabel* sinCoincidencias() const { return _sinCoincidencias; }
    // The instrument chosen, once the dialog ended with a tap.
    const std::optional<EquipoModel>& elegido() const { return _elegido; }

private:
    void mostrarCoincidencias();

    std::vector<EquipoModel> _equipos;
    std::optional<EquipoModel> _elegido;
    QLineEdit* _busqueda = nullptr;
    QStackedWidget* _paginas = nullptr;
    Lista* _lista = nullptr;
    QLabel* _sinCoincidencias = nullptr;
};

// The register of issued certificates: a search and a template filter over the holder's list
// (newest issue first), the synchronisation banner, the list (a table from 760 px, cards below)
// with its actions, and for users who may issue the button "Nuevo certificado". After its first
// frame it loads (with the server); it follows the holder and the user directory.
class CertificadosEmitidosScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<reglas_certificados::FilaCertificado>;
    enum class Contenido { cargando, lista, vacio };

    explicit CertificadosEmitidosScreen(ContextoCertificados contexto, QWidget* padre = nullptr);

    // The parts (tests and previews).
    Lista* lista() const { return _lista; }
    QLineEdit* busqueda() const { return _busqueda; }
    QComboBox* tipo() const { return _tipo; }
    QPushButton* botonNuevo() const { return _nuevo; }
    QAction* accionActualizar() const { return _actualizar; }
    QWidget* banner() const { return _banner; }
    Contenido contenido() const;
    // The number of rows shown.
    int filasVisibles() const;
    // Whether the rows of the last change of the list are still being computed or taken by the list.
    bool rehaciendoFilas() const;

    // The screen's operations on one certificate, and the new certificate.
    void consultar(const CertificadoEmitidoModel& certificado);
    void descargar(const CertificadoEmitidoModel& certificado);
    void nuevo();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    struct Flujos;
    void alCambiarCertificados();
    void alCambiarUsuarios();
    void aplicarBusqueda();
    void mostrarContenido();
    bool emite() const;

    // The rows of a long list are computed on the thread pool (`_filas` travels there and back);
    // a change meanwhile is taken once they are back.
    void rehacerFilas();

    ContextoCertificados _ctx;
    reglas_certificados::FilasCertificados _filas;
    bool _calculandoFilas = false;
    bool _filasPendientes = false;
    QString _plantilla;
    QString _consulta;
    bool _pintada = false;
    bool _emite = false;
    QAction* _actualizar = nullptr;
    QVBoxLayout* _cuerpo = nullptr;
    QWidget* _banner = nullptr;
    QLineEdit* _busqueda = nullptr;
    QComboBox* _tipo = nullptr;
    QStackedWidget* _contenido = nullptr;
    Lista* _lista = nullptr;
    QPushButton* _nuevo = nullptr;
};

}  // namespace korvan
