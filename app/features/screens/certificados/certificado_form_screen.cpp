/*
 * Lets the user write a new certificate from a template, or review and revise an issued one. The
 * constructor chooses the starting values: the stored full document, empty tables for one no
 * longer on the device, or the service's initial values. It then builds the widgets with
 * _construir and fills them with _recalcular. Every edit writes into _general or _filas and calls
 * _recalcular, which runs the engine over those values and updates the calculated cells and the
 * summary card through the pointers kept in Partes. Adding or removing a row rebuilds only that
 * table's lines. Saving runs as a coroutine in Flujos: it asks for a reason when the certificate
 * is already issued, stores through the provider, shows a message, tries the PDF preview and then
 * closes the screen.
 */
#include "screens/certificados/certificado_form_screen.h"

#include "certificados/calculos_metrologicos.h"
#include "models/app_permissions.h"
#include "navegador.h"
#include "providers/certificado_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/pantallas_comun.h"
#include "services/certificado_service.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/fecha_hora.h"
#include "utils/formato.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/capa_modal.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/selector_fecha.h"
#include "widgets/tarjeta.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace korvan {

namespace {

// Prefix for this screen's diagnostic entries, also passed to lanzarAccion for every flow the
// screen starts.
const QString kEtiquetaFormCertificado = QStringLiteral("CERTIFICADO: ");
// Colours that colorDeJuicio picks for no judgement, for conforming and for non-conforming
// results; the non-conforming one also tints the remove-row icon.
const QColor kColorSinJuicio(0x607D8B);
const QColor kColorConforme(0x2E7D32);
const QColor kColorNoConforme(0xC62828);
const QColor kColorFaltantes(0xEF6C00);
const QColor kAzulInsigniaFila(0x0D3B66);
// Gap between fields in a group's grid; the next constant is the gap between items on one table
// row line.
constexpr int kEspacioCampos = 12;
constexpr int kEspacioFila = 8;
// Fixed width of a table cell; the wider one is only for the editable text column keyed
// "actividad".
constexpr int kAnchoCelda = 150;
constexpr int kAnchoCeldaActividad = 260;

// A row counts as filled when any value is non-blank after trimming, so an empty map or a map of
// spaces does not count. The engine's calculated rows line up only with filled rows (see
// filaCalculadaDe and _recalcular).
bool filaConValor(const MapaTextos& fila) {
    for (const auto& [clave, valor] : fila) {
        if (!valor.trimmed().isEmpty()) return true;
    }
    return false;
}

// Changes the stored rows of one table (a copy put back: the rows of a form are few).
template <class F>
void cambiarFilasCert(TablasTexto& tablas, const QString& clave, F cambio) {
    // A table that is missing is treated as empty, so cambio can add to a table that was never
    // stored; the result is always stored back under clave.
    const std::vector<MapaTextos>* actuales = tablas.buscar(clave);
    std::vector<MapaTextos> filas = actuales ? *actuales : std::vector<MapaTextos>{};
    cambio(filas);
    tablas.poner(clave, std::move(filas));
}

// Gives a null QString when the key is absent, so callers cannot tell a missing value from an
// empty one.
QString textoGeneral(const MapaTextos& general, QStringView clave) {
    const QString* valor = general.buscar(clave);
    return valor ? *valor : QString();
}

// nullopt means the engine gave no judgement, for example when no tolerance is defined, and gets
// its own colour.
QColor colorDeJuicio(std::optional<bool> conforme) {
    if (!conforme) return kColorSinJuicio;
    return *conforme ? kColorConforme : kColorNoConforme;
}

// A calculated value as its cell shows it: "—" for nothing, a number to `decimales`.
QString textoCalculado(const ValorCalculado& valor, int decimales) {
    // Checked in this order: real, then text, then yes/no. Any other kind, such as an empty value,
    // shows the dash.
    if (const std::optional<double> real = realDe(valor)) return CalculosMetrologicos::formatear(decimales, *real);
    if (const QString* texto = textoDe(valor)) return *texto;
    if (const std::optional<bool> verdad = verdadDe(valor)) return *verdad ? QStringLiteral("Sí") : QStringLiteral("No");
    return QStringLiteral("—");
}

// Plain text, so a title containing markup characters is shown literally; wrapped, so long titles
// fit the narrow cells.
QLabel* etiquetaCampoCert(const QString& texto) {
    auto* etiqueta = new QLabel(texto);
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->setWordWrap(true);
    etiqueta->setFont(fuente(13, QFont::DemiBold));
    etiqueta->setStyleSheet(QStringLiteral("color: #37474F;"));
    return etiqueta;
}

// The drop-down of a field or a cell: the options, then the current value when it is not empty
// and not among them; nothing selected when the value is empty.
QComboBox* desplegableCert(const QStringList& opciones, const QString& actual, bool soloLectura) {
    // Example: options {"A","B"} with current "c" gives three items, and "c" is selected at index
    // 2. An empty current value gives index -1, so nothing is shown.
    auto* combo = new QComboBox;
    combo->addItems(opciones);
    if (!actual.isEmpty() && !opciones.contains(actual)) combo->addItem(actual);
    // The match is exact and case-sensitive, so "a" does not select "A"; it was appended above and
    // is found as its own item.
    combo->setCurrentIndex(actual.isEmpty() ? -1 : combo->findText(actual, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    combo->setEnabled(!soloLectura);
    // As high as the form's text fields.
    combo->setMinimumHeight(40);
    // Keeps at least about six characters visible, so the combo does not collapse inside a
    // fixed-width cell.
    combo->setMinimumContentsLength(6);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

}  // namespace

// Maps a stored row index to its index among the engine's calculated rows, which count only filled
// rows. Example: rows [filled, empty, filled] with calculadas 2: index 2 gives 1, index 1 gives
// nullopt because the row is empty. With calculadas 1, index 2 gives nullopt because 1 >= 1.
std::optional<std::size_t> filaCalculadaDe(const std::vector<MapaTextos>& filas, std::size_t indice, std::size_t calculadas) {
    if (indice >= filas.size() || !filaConValor(filas[indice])) return std::nullopt;
    std::size_t k = 0;
    for (std::size_t i = 0; i < indice; ++i) {
        if (filaConValor(filas[i])) ++k;
    }
    if (k >= calculadas) return std::nullopt;
    return k;
}

// Widths above 1000 give three fields per line and above 640 give two; 800 gives 2, and exactly
// 640 gives 1.
int columnasPorAncho(int ancho) { return ancho > 1000 ? 3 : ancho > 640 ? 2 : 1; }

// ---------------------------------------------------------------------------------------------

// The parts the form updates in place.
struct CertificadoFormScreen::Partes {
    // One section of general fields. campos keeps them in definition order, so _recolocar can
    // clear the grid and place them again at any column count.
    struct Grupo {
        QWidget* contenedor = nullptr;
        QGridLayout* rejilla = nullptr;
        std::vector<std::pair<QWidget*, bool>> campos;  // the field's widget, whether it spans the line
    };
    // A read-only cell of one row: its column key and the label _recalcular writes into.
    struct CeldaCalculada {
        QString columna;
        QLabel* valor = nullptr;
    };
    struct LineaFila {
        std::vector<CeldaCalculada> calculadas;
    };
    // One measurement table. lineas and celdas run in parallel with one entry per stored row, so
    // index i names the same row in both and in _filas.
    struct SeccionTabla {
        const TablaDef* tabla = nullptr;
        QVBoxLayout* filas = nullptr;  // one line per stored row
        std::vector<QWidget*> lineas;
        std::vector<LineaFila> celdas;
    };
    // A summary entry: the box that is hidden when the engine has no value, and the label holding
    // the value.
    struct ItemResumen {
        QWidget* item = nullptr;
        QLabel* valor = nullptr;
    };

    BarraTitulo* barra = nullptr;
    QAction* accionPdf = nullptr;
    QScrollArea* desplazable = nullptr;
    QWidget* resumen = nullptr;
    QLabel* numero = nullptr;
    QLabel* consecutivo = nullptr;
    // Shown only when the engine's summary holds a value under the matching key.
    ItemResumen errorMaximo, desviacion, vence;
    QWidget* pildora = nullptr;  // holds the state pill, rebuilt when the conformity changes
    // The pill text last shown. _recalcular compares against it so it rebuilds the chip only when
    // the text changes.
    QString textoPildora;
    QLabel* faltantes = nullptr;
    // The border colour last applied. It starts as a default QColor, which differs from any
    // judgement colour, so the first _recalcular always styles the card.
    QColor colorResumen;
    // Stays null on read-only forms, which have no bottom bar; ponerGuardando checks for that.
    QPushButton* botonGuardar = nullptr;
    GiroEnBoton* giro = nullptr;
    std::vector<Grupo> grupos;
    std::vector<SeccionTabla> tablas;
    // `_c`: one editing control per general field key, made with the value of that moment.
    QHash<QString, QWidget*> controles;
    // What a tap on a date box opens.
    QHash<QObject*, std::function<void()>> abridoresFecha;
};

struct CertificadoFormScreen::Flujos {
    using Yo = Dueno<CertificadoFormScreen>;

    // _guardando stops a second save from starting. While it is set, the button is disabled and
    // shows the spinner.
    static void ponerGuardando(CertificadoFormScreen& f, bool guardando) {
        f._guardando = guardando;
        if (f._partes->botonGuardar) {
            f._partes->botonGuardar->setEnabled(!guardando);
            f._partes->giro->activar(guardando);
        }
    }

    // Goes back only when this screen is the navigator's current page, so a page stacked over it
    // is never the one removed.
    static void cerrar(CertificadoFormScreen& f) {
        Navegador* navegador = Navegador::de(&f);
        if (navegador && navegador->currentWidget() == &f) navegador->retroceder();
    }

    // The dialog "Motivo de la edición": the typed text (possibly empty) on "Guardar", none on
    // "Cancelar".
    static QCoro::Task<std::optional<QString>> pedirMotivo(QWidget* contexto) {
        // Holds the typed reason; the dialog returns its text when "Guardar" is pressed.
        auto* texto = new QPlainTextEdit;
        texto->setObjectName(QStringLiteral("motivoEdicion"));
        texto->setPlaceholderText(QStringLiteral("Queda registrado en el historial del certificado"));
        texto->setTabChangesFocus(true);
        const int linea = texto->fontMetrics().lineSpacing();
        // Two text lines plus 18 px for the frame and margins.
        texto->setFixedHeight(2 * linea + 18);
        // Inside a plain container: the dialog's scrolling body shows its own widget without a frame.
        auto* cuerpo = new QWidget;
        auto* columna = new QVBoxLayout(cuerpo);
        columna->setContentsMargins(0, 0, 0, 0);
        columna->addWidget(texto);
        auto* dialogo = new CapaModal(contexto, {.titulo = QStringLiteral("Motivo de la edición"),
                                                 .cuerpo = cuerpo,
                                                 .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar,
                                                              QStringLiteral("botonCancelarMotivo")},
                                                             {QStringLiteral("Guardar"), CapaModal::Rol::principal,
                                                              QStringLiteral("botonGuardarMotivo")}},
                                                 .enterPulsaPrincipal = false});
        dialogo->setObjectName(QStringLiteral("dialogoMotivoEdicion"));
        dialogo->establecerFoco(texto);
        // Index 1 is "Guardar", the second button listed. An empty text still comes back as a
        // string, which the caller treats as a given reason. The QPointer covers the box being
        // gone when the dialog ends.
        return ejecutar(dialogo, [texto = QPointer<QPlainTextEdit>(texto)](CapaModal&, int boton) -> std::optional<QString> {
            if (boton != 1 || !texto) return std::nullopt;
            return texto->toPlainText();
        });
    }

    // The preview page of `bytes` over the form, until it is removed.
    static QCoro::Task<> mostrarPdf(Yo yo, QByteArray bytes, QString numero) {
        Navegador* navegador = Navegador::de(&yo.objeto());
        if (!navegador) co_return;
        // The file name is the number with all whitespace removed, e.g. "CC 12 - 3" becomes
        // "CC12-3.pdf"; the title keeps the number as written.
        QString nombre = numero;
        nombre.remove(QRegularExpression(QStringLiteral("\\s")));
        QPointer<QWidget> pagina = new VistaPreviaPdfScreen(std::move(bytes), numero, nombre + QStringLiteral(".pdf"));
        navegador->apilar(pagina);
        // Resumes only once the preview page is removed, so callers continue after the user leaves
        // the preview.
        auto espera = Navegador::esperarRetiro(pagina);
        co_await std::move(espera);
    }

    // Loads the bytes through the provider, then shows them. Any exception goes to the caller;
    // guardar catches it.
    static QCoro::Task<> verPdf(Yo yo, CertificadoEmitidoModel certificado) {
        std::shared_ptr<CertificadoProvider> certificados = RaizApp::exigir(&yo.objeto()).compartido<CertificadoProvider>();
        auto tarea = certificados->pdf(certificado);
        QByteArray bytes = co_await mostrada(yo, std::move(tarea));
        auto vista = mostrarPdf(yo, std::move(bytes), certificado.numeroCertificado());
        co_await std::move(vista);
    }

    static QCoro::Task<> guardar(Yo yo) {
        // A second tap while a save runs does nothing.
        if (yo->_guardando) co_return;
        std::optional<QString> motivo;
        if (yo->esEmitido()) {
            auto dialogo = pedirMotivo(&yo.objeto());
            motivo = co_await mostrada(yo, std::move(dialogo));
            // Cancel stops here. _guardando is checked again because another save may have started
            // while the dialog was open.
            if (!motivo || yo->_guardando) co_return;
        }
        // From here the button is disabled until the flow ends or fails.
        ponerGuardando(yo.objeto(), true);
        std::shared_ptr<CertificadoProvider> certificados = RaizApp::exigir(&yo.objeto()).compartido<CertificadoProvider>();
        const bool nuevo = !yo->esEmitido();
        std::optional<CertificadoEmitidoModel> guardado;
        QString error;
        try {
            // Stores the rows, the general values, the reason (nullopt for a new certificate), the
            // origin and the template.
            auto tarea = certificados->guardar(yo->_filas, yo->_general, motivo, yo->_origen, yo->_p);
            guardado = co_await mostrada(yo, std::move(tarea));
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            error = textoParaUsuario(std::current_exception());
        }
        // On failure the error is shown, the button comes back, and the form stays open with
        // everything the user typed.
        if (!guardado) {
            auto aviso = mostrarMensaje(&yo.objeto(), error, {.error = true});
            co_await mostrada(yo, std::move(aviso));
            ponerGuardando(yo.objeto(), false);
            co_return;
        }
        // Stored from here on: whatever follows, the form closes (what it holds is saved).
        const QString exito = nuevo ? QStringLiteral("Certificado ") + guardado->numeroCertificado() + QStringLiteral(" emitido.")
                                    : QStringLiteral("Nueva versión guardada.");
        auto aviso = mostrarMensaje(&yo.objeto(), exito);
        co_await mostrada(yo, std::move(aviso));
        QString falloPdf;
        // A PDF failure does not undo the save: it is logged and shown, and the form still closes.
        try {
            auto vista = verPdf(yo, *guardado);
            co_await std::move(vista);
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            falloPdf = textoParaUsuario(std::current_exception());
        }
        // falloPdf stays null unless the catch ran, so every caught failure is reported, even one
        // whose text is empty.
        if (!falloPdf.isNull()) {
            diagnostico::escribir(diagnostico::categoria::certificados(), kEtiquetaFormCertificado,
                                  QStringLiteral("PDF no generado tras guardar: ") + falloPdf);
            auto avisoPdf = mostrarMensaje(&yo.objeto(), QStringLiteral("No se pudo generar el PDF: ") + falloPdf, {.error = true});
            co_await mostrada(yo, std::move(avisoPdf));
        }
        exigirMostrada(yo);
        ponerGuardando(yo.objeto(), false);
        cerrar(yo.objeto());
    }

    static QCoro::Task<> elegirFecha(Yo yo, QString clave, QPointer<QLineEdit> caja) {
        // The picker starts on the stored date, or on today when the value is missing or cannot be
        // parsed.
        const std::optional<FechaHora> actual = FechaHora::parsearComoEscrita(textoGeneral(yo->_general, clave));
        const QDate inicial = actual ? QDate(actual->anio(), actual->mes(), actual->dia()) : QDate::currentDate();
        QString titulo;
        // The dialog title is the label of the general field with this key. If several fields
        // share the key, the last one wins; if none matches, the title is empty.
        for (const CampoDef& campo : PlantillasCertificado::camposGenerales(yo->_p)) {
            if (campo.clave == clave) titulo = campo.etiqueta;
        }
        // Dates can be picked only between 2015-01-01 and 2100-01-01.
        auto dialogo = korvan::elegirFecha(&yo.objeto(), inicial, QDate(2015, 1, 1), QDate(2100, 1, 1), titulo);
        const std::optional<QDate> dia = co_await mostrada(yo, std::move(dialogo));
        if (!dia) co_return;
        // Stored as yyyy-MM-dd, the same form as the placeholder. The box is updated only if it
        // still exists.
        const QString texto = dia->toString(Qt::ISODate);
        yo->_general.poner(clave, texto);
        if (caja) caja->setText(texto);
        yo->_recalcular();
    }
};

// ---------------------------------------------------------------------------------------------

CertificadoFormScreen::CertificadoFormScreen(PlantillaCertificado plantilla, CertificadoOrigen origen,
                                             std::optional<CertificadoEmitidoModel> emitido, QWidget* padre)
    : QWidget(padre), _p(std::move(plantilla)), _origen(std::move(origen)), _emitido(std::move(emitido)),
      _partes(new Partes) {
    // Object names set here and below let each part be found by name.
    setObjectName(QStringLiteral("certificadoFormScreen"));
    RaizApp* raiz = RaizApp::de(this);
    std::optional<UserModel> usuario;
    std::optional<QString> aprobo;
    if (raiz) {
        const UserProvider& usuarios = raiz->buscar<UserProvider>();
        usuario = usuarios.usuarioActual();
        // Read-only when nobody is signed in or the user's role may not issue certificates.
        _soloLectura = !usuario || !usuarios.permisos().puedeEmitirCertificados(usuario->rol);
        for (const UserModel& u : usuarios.usuarios()) {
            // The approver is the first active user with the services-director role, in the
            // provider's order. Only new certificates use it, through the initial values.
            if (u.activo && u.rol == UserRole::directorServicios) {
                aprobo = u.nombre;
                break;
            }
        }
    }
    // A listed entry may not hold the full document, so it is read by id. If that fails, the
    // partial entry is kept and takes the read-only branch below.
    if (_emitido && !_emitido->completo() && raiz) {
        // The holder's list keeps the listed fields only: the document is read by id.
        if (std::optional<CertificadoEmitidoModel> documento = raiz->buscar<CertificadoProvider>().completo(_emitido->id())) {
            _emitido = std::move(documento);
        }
    }
    if (_emitido && _emitido->completo()) {
        _general = _emitido->general();
        _filas = _emitido->filas();
        // Each template table gets an entry even when the stored document lacks it, so
        // _reconstruirTabla and the row edits always find a list.
        for (const TablaDef& tabla : _p.tablas) {
            if (!_filas.contiene(tabla.clave)) _filas.poner(tabla.clave, {});
        }
    } else if (_emitido) {
        // No longer stored on this device: nothing to show or edit.
        diagnostico::escribir(diagnostico::categoria::certificados(), kEtiquetaFormCertificado,
                              QStringLiteral("certificado no guardado en el dispositivo: ") + _emitido->id());
        // Forced read-only, with no general values and empty tables.
        _soloLectura = true;
        for (const TablaDef& tabla : _p.tablas) _filas.poner(tabla.clave, {});
    } else {
        _general = CertificadoService::valoresIniciales(_p, _origen, aprobo, usuario);
        _filas = CertificadoService::filasIniciales(_p);
    }
    // Order matters: _construir builds every widget from _general and _filas, then _recalcular
    // fills the calculated cells and the summary, which needs _partes filled.
    _construir();
    _recalcular();
}

// Partes is owned through a raw pointer and deleted here; its widgets belong to the screen's
// widget tree.
CertificadoFormScreen::~CertificadoFormScreen() { delete _partes; }

void CertificadoFormScreen::guardar() {
    if (_soloLectura || _guardando) return;
    // The same checks are made again inside Flujos::guardar, since the flow can start while a
    // dialog is open.
    lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::guardar(yo); }, kEtiquetaFormCertificado);
}

void CertificadoFormScreen::verPdf() {
    // Only an issued certificate has a PDF. A copy of it is captured, so later changes to _emitido
    // do not affect this run.
    if (!_emitido) return;
    lanzarAccion(this, [certificado = *_emitido](Flujos::Yo yo) { return Flujos::verPdf(yo, certificado); },
                 kEtiquetaFormCertificado);
}

// Date boxes are read-only line edits. A mouse release on one runs the opener stored for that box
// and consumes the event; every other event goes on as usual.
bool CertificadoFormScreen::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::MouseButtonRelease) {
        if (const auto abrir = _partes->abridoresFecha.find(objeto); abrir != _partes->abridoresFecha.end()) {
            const std::function<void()> accion = *abrir;
            accion();
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

void CertificadoFormScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Runs after the base handling so width() is already the new one.
    _recolocar();
}

// ---------------------------------------------------------------------------------------------

void CertificadoFormScreen::_construir() {
    aplicarFondoPantalla(this);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    QList<QAction*> acciones;
    QString titulo = _p.nombre;
    if (_emitido) {
        // The title joins the template name with the certificate number.
        titulo = unirPresentes({titulo, _emitido->numeroCertificado()});
        _partes->accionPdf = new QAction(QStringLiteral("Ver PDF"), this);
        _partes->accionPdf->setObjectName(QStringLiteral("accionVerPdf"));
        _partes->accionPdf->setToolTip(QStringLiteral("Ver PDF"));
        connect(_partes->accionPdf, &QAction::triggered, this, &CertificadoFormScreen::verPdf);
        acciones << _partes->accionPdf;
    }
    _partes->barra = new BarraTitulo(titulo, acciones);
    raiz->addWidget(_partes->barra);

    _partes->desplazable = new QScrollArea;
    _partes->desplazable->setWidgetResizable(true);
    _partes->desplazable->setFrameShape(QFrame::NoFrame);
    // No horizontal bar: the content follows the viewport width, and _recolocar lowers the fields
    // per line instead.
    _partes->desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contenido = new QWidget;
    contenido->setObjectName(QStringLiteral("cuerpoFormulario"));
    auto* columna = new QVBoxLayout(contenido);
    columna->setContentsMargins(16, 16, 16, 24);
    columna->setSpacing(14);
    _partes->desplazable->setWidget(contenido);
    raiz->addWidget(_partes->desplazable, 1);

    // The summary card.
    _partes->resumen = new QWidget;
    _partes->resumen->setObjectName(QStringLiteral("resumenCertificado"));
    _partes->resumen->setAttribute(Qt::WA_StyledBackground);
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 24, _partes->resumen);
    flujo->setContentsMargins(16, 12, 16, 12);
    // One summary box: a small caption over a bold, selectable value, 20 pt for the large entry
    // and 15 pt for the others.
    auto item = [&](const QString& nombre, const QString& rotulo, bool grande) {
        auto* caja = new QWidget;
        caja->setObjectName(nombre);
        auto* v = new QVBoxLayout(caja);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto* r = new QLabel(rotulo);
        r->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
        auto* valor = new QLabel;
        valor->setObjectName(QStringLiteral("valor"));
        valor->setTextFormat(Qt::PlainText);
        valor->setTextInteractionFlags(Qt::TextSelectableByMouse);
        valor->setFont(fuente(grande ? 20 : 15, QFont::Bold));
        v->addWidget(r);
        v->addWidget(valor);
        flujo->addWidget(caja);
        return Partes::ItemResumen{caja, valor};
    };
    _partes->numero = item(QStringLiteral("resumenNumero"), QStringLiteral("N.º de certificado"), true).valor;
    _partes->consecutivo = item(QStringLiteral("resumenConsecutivo"), QStringLiteral("Consecutivo KORVAN"), false).valor;
    _partes->errorMaximo = item(QStringLiteral("resumenErrorMaximo"), QStringLiteral("Error máximo"), false);
    _partes->desviacion = item(QStringLiteral("resumenDesviacion"), QStringLiteral("Desv. estándar"), false);
    _partes->vence = item(QStringLiteral("resumenVence"), QStringLiteral("Vence"), false);
    _partes->pildora = new QWidget;
    _partes->pildora->setObjectName(QStringLiteral("resumenPildora"));
    auto* pildora = new QVBoxLayout(_partes->pildora);
    pildora->setContentsMargins(0, 6, 0, 0);
    flujo->addWidget(_partes->pildora);
    // The conformity pill is shown only for accredited templates; _recalcular fills it only then.
    _partes->pildora->setVisible(_p.acreditado);
    _partes->faltantes = new QLabel;
    _partes->faltantes->setObjectName(QStringLiteral("resumenFaltantes"));
    _partes->faltantes->setStyleSheet(QStringLiteral("color: #EF6C00; font-weight: 600; padding-top: 14px;"));
    flujo->addWidget(_partes->faltantes);
    columna->addWidget(_partes->resumen);

    // `_campo`: one general field by its kind.
    auto campo = [this](const CampoDef& def) -> std::pair<QWidget*, bool> {
        auto* caja = new QWidget;
        caja->setObjectName(QStringLiteral("campo_") + def.clave);
        // Ignored width lets a grid cell shrink to its column rather than widen it to fit the
        // content.
        caja->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* v = new QVBoxLayout(caja);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        v->addWidget(etiquetaCampoCert(def.etiqueta + (def.requerido ? QStringLiteral(" *") : QString())));
        const QString valor = textoGeneral(_general, def.clave);
        const QString clave = def.clave;
        QWidget* control = nullptr;
        switch (def.tipo) {
        case TipoCampo::opciones: {
            QComboBox* combo = desplegableCert(def.opciones, valor, _soloLectura);
            connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, clave](int indice) {
                // Index -1 (nothing selected) stores an empty value.
                _general.poner(clave, indice < 0 ? QString() : combo->itemText(indice));
                _recalcular();
            });
            control = combo;
            break;
        }
        case TipoCampo::fecha: {
            auto* linea = new QLineEdit(valor);
            // Read-only, so the text changes only through the picker, which also writes _general.
            linea->setReadOnly(true);
            linea->setPlaceholderText(QStringLiteral("AAAA-MM-DD"));
            QAction* calendario = linea->addAction(icono(Icono::calendario), QLineEdit::TrailingPosition);
            // Does nothing on read-only forms, though the calendar icon still shows. The QPointer
            // lets the flow skip updating a box that is gone.
            auto abrir = [this, clave, caja = QPointer<QLineEdit>(linea)] {
                if (_soloLectura) return;
                lanzarAccion(this, [clave, caja](Flujos::Yo yo) { return Flujos::elegirFecha(yo, clave, caja); },
                             kEtiquetaFormCertificado);
            };
            connect(calendario, &QAction::triggered, this, abrir);
            // Both the icon and a tap on the box open the picker; the tap goes through
            // eventFilter, keyed by this box in abridoresFecha.
            linea->installEventFilter(this);
            _partes->abridoresFecha.insert(linea, abrir);
            control = linea;
            break;
        }
        case TipoCampo::multilinea: {
            auto* texto = new QPlainTextEdit(valor);
            texto->setTabChangesFocus(true);
            texto->setReadOnly(_soloLectura);
            // Three text lines plus 18 px for the frame and margins.
            texto->setFixedHeight(3 * texto->fontMetrics().lineSpacing() + 18);
            connect(texto, &QPlainTextEdit::textChanged, this, [this, texto, clave] {
                _general.poner(clave, texto->toPlainText());
                _recalcular();
            });
            control = texto;
            break;
        }
        case TipoCampo::numero:
        case TipoCampo::texto: {
            auto* linea = new QLineEdit(valor);
            linea->setReadOnly(_soloLectura);
            // The numeric hint affects only the input method; the text is stored as typed.
            if (def.tipo == TipoCampo::numero) linea->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            connect(linea, &QLineEdit::textChanged, this, [this, clave](const QString& texto) {
                _general.poner(clave, texto);
                _recalcular();
            });
            control = linea;
            break;
        }
        }
        // Named "general-" plus the key. controles keeps one control per key, so a repeated key
        // keeps the last one made.
        control->setObjectName(QStringLiteral("general-") + clave);
        _partes->controles.insert(clave, control);
        v->addWidget(control);
        // Help text is capped at about two lines.
        if (def.ayuda && !def.ayuda->isEmpty()) {
            auto* ayuda = new QLabel(*def.ayuda);
            ayuda->setTextFormat(Qt::PlainText);
            ayuda->setWordWrap(true);
            ayuda->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
            ayuda->setMaximumHeight(2 * ayuda->fontMetrics().lineSpacing() + 2);
            v->addWidget(ayuda);
        }
        return {caja, def.tipo == TipoCampo::multilinea};
    };

    // `_grupo`: a section title and its fields flowing in lines.
    auto grupo = [&](const QString& titulo, const std::vector<CampoDef>& campos) {
        columna->addWidget(new TituloSeccion(titulo));
        Partes::Grupo g;
        g.contenedor = new QWidget;
        g.rejilla = new QGridLayout(g.contenedor);
        g.rejilla->setContentsMargins(0, 0, 0, 0);
        g.rejilla->setHorizontalSpacing(kEspacioCampos);
        g.rejilla->setVerticalSpacing(kEspacioCampos);
        for (const CampoDef& def : campos) g.campos.push_back(campo(def));
        columna->addWidget(g.contenedor);
        _partes->grupos.push_back(std::move(g));
    };

    grupo(QStringLiteral("Información del cliente"), PlantillasCertificado::camposCliente());
    grupo(QStringLiteral("Información del equipo"), PlantillasCertificado::camposInstrumento());
    // The template's own fields follow the common test fields, and the heading depends on whether
    // the template is accredited.
    std::vector<CampoDef> prueba = PlantillasCertificado::camposPrueba();
    prueba.insert(prueba.end(), _p.campos.begin(), _p.campos.end());
    grupo(_p.acreditado ? QStringLiteral("Prueba y condiciones ambientales") : QStringLiteral("Datos del servicio"), prueba);

    // `_tabla`: one section per measurement table.
    for (const TablaDef& tabla : _p.tablas) {
        columna->addWidget(new TituloSeccion(tabla.titulo, icono(Icono::formulario)));
        auto* tarjeta = new Tarjeta;
        tarjeta->setObjectName(QStringLiteral("tabla_") + tabla.clave);
        auto* v = static_cast<QVBoxLayout*>(tarjeta->layout());
        v->setSpacing(10);
        auto* filas = new QVBoxLayout;
        filas->setSpacing(10);
        v->addLayout(filas);
        // The add-row button appears only on editable forms. A new row is empty, so it does not
        // shift which calculated row the other rows show.
        if (!_soloLectura) {
            auto* agregar = new QPushButton(iconoTenido(icono(Icono::mas), QColor(colores::azulOscuro)), QStringLiteral("Agregar fila"));
            agregar->setObjectName(QStringLiteral("agregarFila_") + tabla.clave);
            agregar->setFlat(true);
            const QString clave = tabla.clave;
            connect(agregar, &QPushButton::clicked, this, [this, clave] {
                cambiarFilasCert(_filas, clave, [](std::vector<MapaTextos>& filas) { filas.emplace_back(); });
                _reconstruirTabla(clave);
                _recalcular();
            });
            v->addWidget(agregar, 0, Qt::AlignLeft);
        }
        columna->addWidget(tarjeta);
        // tabla points into _p.tablas, so that vector must stay unchanged while the screen lives.
        _partes->tablas.push_back({.tabla = &tabla, .filas = filas, .lineas = {}, .celdas = {}});
        // Builds this table's lines now; the add and remove buttons call the same method later.
        _reconstruirTabla(tabla.clave);
    }

    // The closing fields come after all the tables.
    grupo(QStringLiteral("Trazabilidad, observaciones y firmas"), PlantillasCertificado::camposCierre());
    columna->addStretch(1);

    // The bottom bar.
    if (!_soloLectura) {
        auto* barra = new QWidget;
        barra->setObjectName(QStringLiteral("barraGuardar"));
        barra->setAttribute(Qt::WA_StyledBackground);
        barra->setStyleSheet(QStringLiteral("#barraGuardar { background: white; border-top: 1px solid #E0E0E0; }"));
        auto* h = new QHBoxLayout(barra);
        h->setContentsMargins(16, 10, 16, 10);
        _partes->botonGuardar = new QPushButton(iconoTenido(icono(Icono::guardar), Qt::white),
                                                _emitido ? QStringLiteral("Guardar nueva versión") : QStringLiteral("Emitir certificado"));
        _partes->botonGuardar->setObjectName(QStringLiteral("botonGuardarCertificado"));
        _partes->botonGuardar->setIconSize(QSize(20, 20));
        _partes->giro = new GiroEnBoton(_partes->botonGuardar, Qt::white);
        connect(_partes->botonGuardar, &QPushButton::clicked, this, &CertificadoFormScreen::guardar);
        h->addWidget(_partes->botonGuardar);
        raiz->addWidget(barra);
    }
    // First placement of the field grids at the current width.
    _recolocar();
}

// Rebuilds the lines of one table from the stored rows (after a row was added or removed): every
// input starts again from the stored values under the new row generation.
void CertificadoFormScreen::_reconstruirTabla(const QString& clave) {
    // Finds the section by key; an unknown key changes nothing.
    Partes::SeccionTabla* seccion = nullptr;
    for (Partes::SeccionTabla& s : _partes->tablas) {
        if (s.tabla->clave == clave) seccion = &s;
    }
    if (!seccion) return;
    for (QWidget* linea : seccion->lineas) {
        // The pressed button may be inside: the line goes later, its names at once, so that
        // nothing finds a stale cell under a name the new lines use.
        linea->hide();
        linea->setObjectName(QString());
        for (QObject* hijo : linea->findChildren<QObject*>()) hijo->setObjectName(QString());
        linea->deleteLater();
    }
    seccion->lineas.clear();
    seccion->celdas.clear();
    const TablaDef& tabla = *seccion->tabla;
    const std::vector<MapaTextos>* filas = _filas.buscar(clave);
    // A missing table gives no lines.
    const std::size_t n = filas ? filas->size() : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const MapaTextos& fila = (*filas)[i];
        auto* linea = new QWidget;
        // Line names follow the position "fila-<table>-<row>" and are reused after a rebuild,
        // which is why the old names are cleared first.
        linea->setObjectName(QStringLiteral("fila-%1-%2").arg(clave).arg(i));
        auto* flujo = new DisposicionFlujo(Qt::AlignLeft, kEspacioFila, linea);
        flujo->setContentsMargins(0, 0, 0, 0);
        // The badge shows the row number from 1.
        auto* insignia = new QLabel(QString::number(i + 1));
        insignia->setAlignment(Qt::AlignCenter);
        insignia->setFixedSize(28, 28);
        insignia->setStyleSheet(QStringLiteral("background: #0D3B66; color: white; border-radius: 14px; font-weight: 700;"));
        auto* marcoInsignia = new QWidget;
        auto* vi = new QVBoxLayout(marcoInsignia);
        // The top margin moves the badge down to the cells' input level, below their titles.
        vi->setContentsMargins(0, 22, 0, 0);
        vi->addWidget(insignia);
        flujo->addWidget(marcoInsignia);
        Partes::LineaFila celdas;
        for (const ColumnaDef& columna : tabla.columnas) {
            auto* celda = new QWidget;
            // Only the editable text column keyed "actividad" gets the wider cell.
            const bool ancha = columna.editable && columna.tipo == TipoCampo::texto && columna.clave == u"actividad";
            celda->setFixedWidth(ancha ? kAnchoCeldaActividad : kAnchoCelda);
            auto* v = new QVBoxLayout(celda);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(3);
            if (!columna.editable) {
                // `_celdaCalculada`.
                auto* rotulo = etiquetaCampoCert(columna.titulo + QStringLiteral(" (calculado)"));
                rotulo->setFont(fuente(12, QFont::DemiBold));
                auto* valor = new QLabel(QStringLiteral("—"));
                // Named "calc-<table>-<row>-<column>". It shows the dash until _recalcular writes
                // a value.
                valor->setObjectName(QStringLiteral("calc-%1-%2-%3").arg(clave).arg(i).arg(columna.clave));
                valor->setTextFormat(Qt::PlainText);
                valor->setFont(fuente(14, QFont::Bold));
                valor->setStyleSheet(QStringLiteral("background: #EEF3F8; border: 1px solid #CFD8DC; border-radius: 6px; "
                                                    "padding: 0px 8px; color: #0D3B66;"));
                valor->setFixedSize(ancha ? kAnchoCeldaActividad : kAnchoCelda, 34);
                v->addWidget(rotulo);
                v->addWidget(valor);
                celdas.calculadas.push_back({columna.clave, valor});
            } else {
                // `_celdaEntrada`.
                v->addWidget(etiquetaCampoCert(columna.titulo));
                const QString* guardado = fila.buscar(columna.clave);
                const QString actual = guardado ? *guardado : QString();
                // Input names end with _generacion, so after a removal the shifted rows get new
                // names. Example: removing row 0 with generation 0, the former row 2 goes from
                // "t-2-c-0" to "t-1-c-1".
                const QString nombre = QStringLiteral("%1-%2-%3-%4").arg(clave).arg(i).arg(columna.clave).arg(_generacion);
                const QString columnaClave = columna.clave;
                if (columna.tipo == TipoCampo::opciones) {
                    QComboBox* combo = desplegableCert(columna.opciones, actual, _soloLectura);
                    combo->setObjectName(nombre);
                    // i is captured by value: the value is written into row i of the current
                    // stored list, and the bounds check skips it if the list has since shrunk.
                    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, clave, i, columnaClave](int indice) {
                        const QString texto = indice < 0 ? QString() : combo->itemText(indice);
                        cambiarFilasCert(_filas, clave, [&](std::vector<MapaTextos>& filas) {
                            if (i < filas.size()) filas[i].poner(columnaClave, texto);
                        });
                        _recalcular();
                    });
                    v->addWidget(combo);
                } else {
                    auto* caja = new QLineEdit(actual);
                    caja->setObjectName(nombre);
                    caja->setReadOnly(_soloLectura);
                    if (columna.tipo == TipoCampo::numero) caja->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
                    // Same as the combo: the typed text goes into stored row i, then the
                    // calculated cells and summary are refreshed.
                    connect(caja, &QLineEdit::textChanged, this, [this, clave, i, columnaClave](const QString& texto) {
                        cambiarFilasCert(_filas, clave, [&](std::vector<MapaTextos>& filas) {
                            if (i < filas.size()) filas[i].poner(columnaClave, texto);
                        });
                        _recalcular();
                    });
                    v->addWidget(caja);
                }
            }
            flujo->addWidget(celda);
        }
        // Each row gets its remove button only on editable forms.
        if (!_soloLectura) {
            auto* quitar = new QPushButton(iconoTenido(icono(Icono::papelera), QColor(kColorNoConforme)), QString());
            quitar->setObjectName(QStringLiteral("quitarFila-%1-%2").arg(clave).arg(i));
            quitar->setToolTip(QStringLiteral("Quitar fila"));
            quitar->setAccessibleName(QStringLiteral("Quitar fila"));
            quitar->setFlat(true);
            quitar->setIconSize(QSize(22, 22));
            auto* marcoQuitar = new QWidget;
            auto* vq = new QVBoxLayout(marcoQuitar);
            vq->setContentsMargins(0, 18, 0, 0);
            vq->addWidget(quitar);
            // Removing erases row i, moves to a new generation so the rebuilt inputs get new
            // names, rebuilds this table and recalculates.
            connect(quitar, &QPushButton::clicked, this, [this, clave, i] {
                cambiarFilasCert(_filas, clave, [i](std::vector<MapaTextos>& filas) {
                    if (i < filas.size()) filas.erase(filas.begin() + static_cast<std::ptrdiff_t>(i));
                });
                ++_generacion;
                _reconstruirTabla(clave);
                _recalcular();
            });
            flujo->addWidget(marcoQuitar);
        }
        seccion->filas->addWidget(linea);
        seccion->lineas.push_back(linea);
        seccion->celdas.push_back(std::move(celdas));
    }
}

// Fields per line follow the window's width; a multi-line field takes a line of its own.
void CertificadoFormScreen::_recolocar() {
    // Nothing is done unless the field count per line changes; the _partes check covers calls
    // before the parts exist.
    const int columnas = columnasPorAncho(width());
    if (columnas == _columnas || !_partes) return;
    _columnas = columnas;
    for (Partes::Grupo& g : _partes->grupos) {
        while (g.rejilla->count() > 0) delete g.rejilla->takeAt(0);
        // Up to three columns may have been used before, so unused ones get stretch 0.
        for (int c = 0; c < 3; ++c) g.rejilla->setColumnStretch(c, c < columnas ? 1 : 0);
        int fila = 0;
        int col = 0;
        for (const auto& [widget, ancho] : g.campos) {
            // A full-line field moves to a fresh line if the current one is partly used. Example
            // with 2 columns and fields A, B (full line), C: A at (0,0), B on row 1 across both
            // columns, C at (2,0).
            if (ancho) {
                if (col != 0) ++fila;
                g.rejilla->addWidget(widget, fila, 0, 1, columnas);
                ++fila;
                col = 0;
                continue;
            }
            g.rejilla->addWidget(widget, fila, col);
            if (++col == columnas) {
                col = 0;
                ++fila;
            }
        }
    }
}

// Runs the engine on what is stored and brings the calculated cells and the summary to it.
void CertificadoFormScreen::_recalcular() {
    // Runs the engine over the template, the general values and the stored rows; the result is
    // kept in _resultado for the summary.
    _resultado = MotorCertificados::calcular(_p, _general, _filas);
    const QString* resolucion = _general.buscar(u"resolucion");
    // Decimals come from the "resolucion" general value, and nullopt when there is none.
    _decimales = CalculosMetrologicos::decimalesDeResolucion(resolucion ? std::optional<QStringView>(*resolucion) : std::nullopt);
    // Sets a label only when its text differs, so unchanged labels are not touched.
    const auto fijar = [](QLabel* etiqueta, const QString& texto) {
        if (etiqueta->text() != texto) etiqueta->setText(texto);
    };

    for (Partes::SeccionTabla& s : _partes->tablas) {
        const std::vector<MapaTextos>* filas = _filas.buscar(s.tabla->clave);
        const std::vector<ValoresCalculados>* calculadas = _resultado.tablas.buscar(s.tabla->clave);
        // k counts filled rows to index the engine's rows, the same count as filaCalculadaDe;
        // empty rows and rows past the engine's list show the dash.
        std::size_t k = 0;
        for (std::size_t i = 0; i < s.celdas.size(); ++i) {
            const ValoresCalculados* calculada = nullptr;
            if (filas && i < filas->size() && filaConValor((*filas)[i])) {
                if (calculadas && k < calculadas->size()) calculada = &(*calculadas)[k];
                ++k;
            }
            for (const Partes::CeldaCalculada& celda : s.celdas[i].calculadas) {
                const ValorCalculado* valor = calculada ? calculada->buscar(celda.columna) : nullptr;
                // The "corregido" column shows two more decimals; with 2 decimals from the
                // resolution it shows 4.
                const int decimales = celda.columna == u"corregido" ? _decimales + 2 : _decimales;
                fijar(celda.valor, valor ? textoCalculado(*valor, decimales) : QStringLiteral("—"));
            }
        }
    }

    // `_resumen`.
    const std::optional<bool> conforme = _resultado.conforme();
    const QColor color = colorDeJuicio(conforme);
    // Restyles only when the judgement colour changes. The border is the same colour at half
    // opacity.
    if (color != _partes->colorResumen) {
        _partes->colorResumen = color;
        QColor borde = color;
        borde.setAlphaF(0.5);
        _partes->resumen->setStyleSheet(QStringLiteral("#resumenCertificado { background: white; border: 2px solid rgba(%1, %2, %3, %4); "
                                                       "border-radius: 12px; }")
                                            .arg(borde.red())
                                            .arg(borde.green())
                                            .arg(borde.blue())
                                            .arg(borde.alpha()));
    }
    fijar(_partes->numero, _resultado.numero);
    // A blank consecutive shows "No disponible".
    const QString consecutivo = textoGeneral(_general, u"consecutivo_korvan").trimmed();
    fijar(_partes->consecutivo, consecutivo.isEmpty() ? QStringLiteral("No disponible") : consecutivo);
    const auto itemResumen = [&](const Partes::ItemResumen& item, QStringView clave, const std::function<QString(const ValorCalculado&)>& texto) {
        const ValorCalculado* valor = _resultado.resumen.buscar(clave);
        // A summary box is shown only when the engine's value is present and not empty. A hidden
        // label keeps its last text.
        const bool hay = valor && !std::holds_alternative<std::monostate>(*valor);
        if (hay) fijar(item.valor, texto(*valor));
        // Changes visibility only when it differs from the current state.
        if (item.item->isVisibleTo(this) != hay) item.item->setVisible(hay);
    };
    itemResumen(_partes->errorMaximo, u"error_maximo", [&](const ValorCalculado& v) { return textoCalculado(v, _decimales); });
    // The standard deviation shows one more decimal than the resolution gives.
    itemResumen(_partes->desviacion, u"desviacion_estandar", [&](const ValorCalculado& v) { return textoCalculado(v, _decimales + 1); });
    itemResumen(_partes->vence, u"fecha_vencimiento", [&](const ValorCalculado& v) {
        const QString* texto = textoDe(v);
        // A due date is shown through formatoFecha; a value that is not text shows the dash.
        return texto ? formatoFecha(*texto) : QStringLiteral("—");
    });
    if (_p.acreditado) {
        // No judgement shows "Sin tolerancia definida"; otherwise the pill shows the conformity
        // verdict.
        const QString pildora = !conforme ? QStringLiteral("Sin tolerancia definida")
                                          : (*conforme ? QStringLiteral("Conforme") : QStringLiteral("No conforme"));
        if (pildora != _partes->textoPildora) {
            _partes->textoPildora = pildora;
            QLayout* capa = _partes->pildora->layout();
            while (capa->count() > 0) {
                QLayoutItem* viejo = capa->takeAt(0);
                // Never the sender of the change being handled: gone at once, so only one pill is there.
                delete viejo->widget();
                delete viejo;
            }
            // The chip takes the same colour as the summary border.
            auto* chip = new EstadoChip(pildora, color);
            chip->setObjectName(QStringLiteral("pildoraConformidad"));
            capa->addWidget(chip);
        }
    }
    // Counts the missing required data; an empty list gives an empty text, which hides the label.
    const QString faltan = _resultado.faltantes.isEmpty()
                               ? QString()
                               : QStringLiteral("Faltan %1 dato(s) obligatorio(s)").arg(_resultado.faltantes.size());
    fijar(_partes->faltantes, faltan);
    // Changes visibility only when it disagrees with whether there is a text.
    if (_partes->faltantes->isVisibleTo(this) == faltan.isEmpty()) _partes->faltantes->setVisible(!faltan.isEmpty());
}

}  // namespace korvan
