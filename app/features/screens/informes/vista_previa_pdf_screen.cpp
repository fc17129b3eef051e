/*
 * Builds the preview page for a PDF: a title bar with print and save actions, a row of paper
 * buttons in a button group, and the support PDF viewer over the bytes. The chosen paper lives in
 * `_formato` and starts as Letter. A paper click and a direct call to `elegirFormato` both update
 * it along with the checked buttons. `imprimir` reads the paper when its task runs, and saving
 * hands the same bytes and file name to `guardarComoDesde`.
 */
#include "screens/informes/vista_previa_pdf_screen.h"

#include "raiz_app.h"
#include "screens/soporte/archivos_soporte_widget.h"
#include "theme.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

namespace {

// Passed as the label of both the print and the save action.
const QString kEtiquetaVistaPrevia = QStringLiteral("VISTA PREVIA PDF: ");

// Rounded pill buttons: white when unchecked, filled dark with white text when checked.
QString estiloOpcionPapel() {
    return QStringLiteral(
        "QPushButton { min-height: 30px; padding: 0 16px; border: 1px solid #BDBDBD; border-radius: 15px; "
        "background: white; color: #00172C; font-weight: 600; }"
        "QPushButton:checked { background: #00172C; border-color: #00172C; color: white; }");
}

}  // namespace

QList<plataforma::FormatoPapel> VistaPreviaPdfScreen::formatos() {
    return {plataforma::FormatoPapel::a4(), plataforma::FormatoPapel::carta()};
}

VistaPreviaPdfScreen::VistaPreviaPdfScreen(QByteArray bytes, QString titulo, QString nombreArchivo, QWidget* padre)
    : QWidget(padre), _bytes(std::move(bytes)), _nombreArchivo(std::move(nombreArchivo)), _formato(plataforma::FormatoPapel::carta()) {
    setObjectName(QStringLiteral("vistaPreviaPdf"));
    aplicarFondoPantalla(this);
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);

    auto* imprimir = new QAction(icono(Icono::imprimir), QStringLiteral("Imprimir"), this);
    connect(imprimir, &QAction::triggered, this, &VistaPreviaPdfScreen::imprimir);
    auto* guardar = new QAction(icono(Icono::descargar), QStringLiteral("Guardar como…"), this);
    connect(guardar, &QAction::triggered, this, &VistaPreviaPdfScreen::guardarComo);
    columna->addWidget(new BarraTitulo(titulo, {imprimir, guardar}));

    auto* papeles = new QWidget;
    papeles->setObjectName(QStringLiteral("papelesImpresion"));
    auto* fila = new QHBoxLayout(papeles);
    fila->setContentsMargins(16, 10, 16, 10);
    fila->setSpacing(8);
    fila->addWidget(etiquetaTexto(QStringLiteral("Papel de impresión:"), fuente(13, QFont::DemiBold), QColor(colores::grisTextoOscuro)));
    auto* grupo = new QButtonGroup(this);
    const QList<plataforma::FormatoPapel> opciones = formatos();
    for (int i = 0; i < opciones.size(); ++i) {
        auto* boton = new QPushButton(opciones[i].nombre);
        boton->setObjectName(QStringLiteral("papel") + opciones[i].nombre);
        boton->setCheckable(true);
        boton->setChecked(opciones[i] == _formato);
        boton->setStyleSheet(estiloOpcionPapel());
        boton->setCursor(Qt::PointingHandCursor);
        // Each button's id is its index in `formatos()`, which is what `elegirFormato` receives;
        // for example, id 1 selects Letter.
        grupo->addButton(boton, i);
        fila->addWidget(boton);
        _botones << boton;
    }
    fila->addStretch(1);
    connect(grupo, &QButtonGroup::idClicked, this, &VistaPreviaPdfScreen::elegirFormato);
    columna->addWidget(papeles);
    // Stretch 1 lets the viewer take all the height left below the title bar and the paper row.
    columna->addWidget(vistaPdfSoporte(_bytes, this), 1);
}

void VistaPreviaPdfScreen::elegirFormato(int indice) {
    const QList<plataforma::FormatoPapel> opciones = formatos();
    // An index outside `formatos()`, such as -1 or 2, leaves the paper and the buttons unchanged.
    if (indice < 0 || indice >= opciones.size()) return;
    _formato = opciones[indice];
    // Checks the buttons explicitly, so a call from code with no click still shows the chosen
    // paper.
    for (int i = 0; i < _botones.size(); ++i) _botones[i]->setChecked(i == indice);
}

void VistaPreviaPdfScreen::imprimir() {
    lanzarAccion(
        this,
        [](Dueno<VistaPreviaPdfScreen> yo) -> QCoro::Task<> {
            // The page's bytes, name and paper are read through the `Dueno` handle when the task
            // starts.
            auto impresion = RaizApp::exigir(&yo.objeto()).serviciosPlataforma().impresion().imprimirPdfEnPapel(
                yo->_bytes, yo->_nombreArchivo, yo->_formato);
            co_await std::move(impresion);
        },
        kEtiquetaVistaPrevia);
}

void VistaPreviaPdfScreen::guardarComo() { guardarComoDesde(this, _bytes, _nombreArchivo, kEtiquetaVistaPrevia); }

}  // namespace korvan
