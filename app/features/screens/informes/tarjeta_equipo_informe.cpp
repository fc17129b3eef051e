/*
 * Builds the form card for one equipment block of the general report, the one at the index given
 * to the constructor, and keeps it in step with the screen's shared state. The constructor creates
 * every control once and ties each user edit to modificar, which changes that block through the
 * state. refrescar later copies the block back into the controls with _refrescando set, so the
 * signals those copies raise do not write back. Controls are found again through maps keyed by
 * label or by "group|option" strings, so the keys used in construction and in refrescar must
 * match. Category tiles, part rows and photo thumbnails are rebuilt only when a signature of what
 * they show changes.
 */
#include "screens/informes/tarjeta_equipo_informe.h"

#include "informes/mapeo_bloque.h"
#include "informes/reglas_informe.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/informes/partes_informe.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/tarjeta.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace korvan {

namespace {

constexpr QRgb kAzulSeleccion = 0x1565C0;
constexpr QRgb kVerdeDisponible = 0x2E7D32;
// Thumbnails are cut to 260 pixels a side and then shown in 180-pixel cells that scale them down.
constexpr int kLadoMiniatura = 260;

// A square thumbnail of a photo, cropped to its middle; an empty pixmap when it is no image.
QPixmap miniaturaDe(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    // Applies the orientation stored in the photo, so a camera shot taken sideways is shown
    // upright.
    lector.setAutoTransform(true);
    // Qt reads this limit in megabytes; an image that would need more is refused, and the null
    // result then gives an empty pixmap.
    lector.setAllocationLimit(256);
    const QSize tamano = lector.size();
    if (tamano.isValid() && !tamano.isEmpty()) {
        // Asking the reader for the reduced size lets it decode at that size. Expanding keeps the
        // aspect ratio with the shorter side at 260, so a 4000×3000 photo is read at about
        // 346×260.
        lector.setScaledSize(tamano.scaled(kLadoMiniatura, kLadoMiniatura, Qt::KeepAspectRatioByExpanding));
    }
    const QImage imagen = lector.read();
    if (imagen.isNull()) return {};
    // Scaling again covers a reader that ignored the requested size or could not report one
    // beforehand. The crop then takes the middle square, 43 pixels in from the left for that
    // 346×260 image.
    const QImage cuadrada = imagen.scaled(kLadoMiniatura, kLadoMiniatura, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect centro((cuadrada.width() - kLadoMiniatura) / 2, (cuadrada.height() - kLadoMiniatura) / 2, kLadoMiniatura, kLadoMiniatura);
    return QPixmap::fromImage(cuadrada.copy(centro));
}

// Builds the keys of the option and checkbox maps, such as "certificado|Sí"; refrescar spells
// several of them out literally.
QString claveOpcion(const QString& grupo, const QString& texto) { return grupo + u'|' + texto; }

// Marking adds the text at most once; unmarking removes every copy of it.
void alternarEnLista(QStringList& lista, const QString& texto, bool marcar) {
    if (marcar && !lista.contains(texto)) lista << texto;
    if (!marcar) lista.removeAll(texto);
}

QPushButton* botonPequeno(const QString& texto, const QString& ayuda) {
    auto* b = new QPushButton(texto);
    b->setFlat(true);
    b->setToolTip(ayuda);
    b->setAccessibleName(ayuda);
    b->setFixedSize(34, 34);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

TarjetaEquipoInforme::TarjetaEquipoInforme(InformeGeneralScreen& pantalla, std::size_t indice)
    : _pantalla(pantalla), _indice(indice) {
    // Object names count from 1: the block at index 0 gets tarjetaEquipo1.
    setObjectName(QStringLiteral("tarjetaEquipo%1").arg(indice + 1));
    QVBoxLayout* columna = columnaEnTarjeta(this);

    _tituloTarjeta = etiquetaTexto(QStringLiteral("Equipo %1").arg(indice + 1), fuente(18, QFont::Bold), QColor(colores::azulOscuro));
    columna->addWidget(_tituloTarjeta);
    _construirDatos(columna);
    _construirCertificado(columna);
    // The free field's label passed here is also the key refrescar uses to find that field again,
    // so it must match the label in refrescar's table.
    columna->addWidget(_seccionCasillas(QStringLiteral("magnitud"), QStringLiteral("Magnitud / Variable"), opciones_informe::magnitudes(),
                                        QStringLiteral("magnitud"), &BloqueEquipo::magnitudes, &BloqueEquipo::otraMagnitud,
                                        opciones_informe::otro, QStringLiteral("Especifique la magnitud / variable"),
                                        QStringLiteral("Escriba la magnitud o variable"), 2));
    columna->addWidget(_seccionCasillas(QStringLiteral("tipo"), QStringLiteral("Tipo de servicio: -"), opciones_informe::tiposServicio(),
                                        QStringLiteral("tipo"), &BloqueEquipo::tiposServicio, &BloqueEquipo::otroTipoServicio,
                                        opciones_informe::otro, QStringLiteral("Especifique el tipo de servicio"),
                                        QStringLiteral("Escriba el tipo de servicio realizado"), 2));
    columna->addWidget(_seccionCasillas(QStringLiteral("actividad"), QStringLiteral("Actividades realizadas"),
                                        opciones_informe::actividades(), QStringLiteral("actividad"), &BloqueEquipo::trabajosSeleccionados,
                                        &BloqueEquipo::otraActividad, opciones_informe::otro, QStringLiteral("Especifique la actividad"),
                                        QStringLiteral("Escriba la actividad realizada"), 2));
    _construirRepuestos(columna);
    _construirFotos(columna);
    _construirEstado(columna);
    // Recommendations use a different free option, keep their free text in the block's
    // recomendaciones member and add a heading above the options.
    columna->addWidget(_seccionCasillas(QStringLiteral("recomendacion"), QStringLiteral("Recomendaciones"),
                                        opciones_informe::recomendaciones(), QStringLiteral("recomendacion"),
                                        &BloqueEquipo::recomendacionesSeleccionadas, &BloqueEquipo::recomendaciones,
                                        opciones_informe::otros, QStringLiteral("Recomendación adicional"),
                                        QStringLiteral("Escriba aquí la recomendación adicional..."), 4,
                                        QStringLiteral("Recomendaciones frecuentes")));
    _construirFinal(columna);
    // Fills every control from the block as it stands.
    refrescar();
}

const BloqueEquipo* TarjetaEquipoInforme::bloque() const {
    const std::vector<BloqueEquipo>& bloques = _pantalla.estado().valores().bloques;
    // Returns null once the state holds fewer blocks than this card's index, so callers must
    // check; refrescar then does nothing.
    return _indice < bloques.size() ? &bloques[_indice] : nullptr;
}

bool TarjetaEquipoInforme::modificar(const std::function<void(BloqueEquipo&)>& cambio) {
    // While refrescar is copying the block into the controls, the change signals those copies
    // raise are dropped here and report false, so the state is not written back with what it
    // already holds.
    if (_refrescando) return false;
    return _pantalla.estado().modificarBloque(_indice, cambio);
}

// ---- identity ----

void TarjetaEquipoInforme::_construirDatos(QVBoxLayout* columna) {
    columna->addWidget(encabezado(QStringLiteral("Datos del equipo")));
    const struct {
        const char* etiqueta;
        // Each entry pairs a visible label, which is also the field's key in _campos, with the
        // block member it edits.
        QString BloqueEquipo::*campo;
    } campos[] = {
        {"Serial *", &BloqueEquipo::serial},
        {"Serial interno LUXANDRIVO *", &BloqueEquipo::serialInterno},
        {"Equipo / Instrumento *", &BloqueEquipo::nombre},
        {"Marca *", &BloqueEquipo::marca},
        {"Modelo *", &BloqueEquipo::modelo},
        {"Intervalo de medida", &BloqueEquipo::capacidad},
        {"Ubicación del Equipo *", &BloqueEquipo::ubicacion},
    };
    for (const auto& c : campos) {
        const QString etiqueta = QString::fromUtf8(c.etiqueta);
        QLineEdit* campo = campoLinea(etiqueta);
        _campos.insert(etiqueta, campo);
        columna->addWidget(conEtiqueta(etiqueta, campo));
        // Only the serial field is special: its edits also search the catalogue and fill the list
        // of matches shown beneath it.
        if (c.campo == &BloqueEquipo::serial) {
            connect(campo, &QLineEdit::textEdited, this, &TarjetaEquipoInforme::_alEscribirSerial);
            // The catalogue's matches follow the serial field.
            ListaResponsiva<const EquipoModel*>::Propiedades p;
            p.columnas = {{QStringLiteral("Equipo"), [](const EquipoModel* e) { return e->nombre; }},
                          {QStringLiteral("Seriales"), [](const EquipoModel* e) { return reglas_informe::lineaCoincidencia(*e); }}};
            p.clave = [](const EquipoModel* e) { return e->id.value_or(QString()); };
            p.anchoMinimo = 1e9;
            p.tarjeta = {.alto = 52, .pintar = [](QPainter& pintor, const QRect& caja, const EquipoModel* e, const EstadoPintura&) {
                             pintarInsigniaConLineas(pintor, caja, 36, QColor(0xE3F2FD), QColor(kAzulSeleccion), icono(Icono::instrumento),
                                                     {},
                                                     {{e->nombre, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal), 22},
                                                      {reglas_informe::lineaCoincidencia(*e), fuente(12), QColor(colores::grisTexto), 20}});
                         }};
            p.alTocar = [this](const EquipoModel* e) {
                // The tap arrives a turn later: the row must still be one of the matches shown.
                const std::vector<const EquipoModel*>& mostradas = _coincidenciasMostradas.filas();
                if (std::find(mostradas.begin(), mostradas.end(), e) == mostradas.end()) return;
                // A copy: loading it empties the matches, which may hold the last copy of the catalogue.
                const EquipoModel equipo = *e;
                modificar([&equipo](BloqueEquipo& b) { b.cargarEquipo(equipo); });
            };
            _coincidencias = new ListaResponsiva<const EquipoModel*>(std::move(p));
            _coincidencias->setObjectName(QStringLiteral("coincidenciasCatalogo"));
            _coincidencias->hide();
            mantenerAltoDeFilas(_coincidencias);
            columna->addWidget(_coincidencias);
            continue;
        }
        const auto miembro = c.campo;
        // textEdited fires only on the user's typing, not on the setText calls that refrescar
        // makes, so these fields need no guard of their own.
        connect(campo, &QLineEdit::textEdited, this, [this, miembro](const QString& texto) {
            modificar([&](BloqueEquipo& b) { b.*miembro = texto; });
        });
    }
}

void TarjetaEquipoInforme::_alEscribirSerial(const QString& texto) {
    // The catalogue is searched before the change, and its matches are moved into the block's
    // suggestions, from which refrescar shows them.
    CoincidenciasCatalogo coincidencias = _pantalla.indiceSeriales().buscar(texto);
    modificar([&](BloqueEquipo& b) {
        b.serial = texto;
        // Typing any non-blank serial sets the internal serial to the not-applicable value.
        // Blanking the serial clears the internal one again only if it still holds that value.
        // While a real internal serial is set, refrescar disables the serial field, so typing
        // cannot overwrite it.
        if (!texto.trimmed().isEmpty()) {
            b.serialInterno = mapeo_bloque::noAplica;
        } else if (b.serialInterno == mapeo_bloque::noAplica) {
            b.serialInterno.clear();
        }
        b.sugerencias = std::move(coincidencias);
    });
}

void TarjetaEquipoInforme::_construirCertificado(QVBoxLayout* columna) {
    columna->addWidget(encabezado(QStringLiteral("¿El equipo requiere certificado?")));
    auto* fila = new QHBoxLayout;
    // The group keeps Sí and No exclusive; they are keyed as certificado|Sí and certificado|No.
    auto* grupo = new QButtonGroup(this);
    for (const bool valor : {true, false}) {
        const QString texto = valor ? QStringLiteral("Sí") : QStringLiteral("No");
        auto* radio = new QRadioButton(texto);
        grupo->addButton(radio);
        _opciones.insert(claveOpcion(QStringLiteral("certificado"), texto), radio);
        // clicked is raised only by the user, not by setChecked, so refrescar's updates of these
        // radios do not reach the state.
        connect(radio, &QRadioButton::clicked, this, [this, valor] { modificar([valor](BloqueEquipo& b) { b.requiereCertificado = valor; }); });
        fila->addWidget(radio);
    }
    fila->addStretch(1);
    columna->addLayout(fila);
    _certificado = new QPushButton(iconoTenido(icono(Icono::documento), Qt::white), QStringLiteral("Certificados Calibración"));
    _certificado->setObjectName(QStringLiteral("botonCertificados"));
    // The screen opens the certificates for this card's block; refrescar shows the button only
    // when the block requires a certificate.
    connect(_certificado, &QPushButton::clicked, this, [this] { _pantalla.abrirCertificado(_indice); });
    columna->addWidget(_certificado);
}

SeccionDesplegable* TarjetaEquipoInforme::_seccionCasillas(const QString& clave, const QString& titulo, const QStringList& opciones,
                                                          const QString& grupo, QStringList BloqueEquipo::*lista,
                                                          QString BloqueEquipo::*otroTexto, const QString& opcionOtro,
                                                          const QString& etiquetaOtro, const QString& sugerenciaOtro, int lineasOtro,
                                                          const QString& titular) {
    // Checklist sections start closed.
    auto* seccion = new SeccionDesplegable(titulo, QString(), false, QStringLiteral("seccion_") + clave);
    _secciones.insert(clave, seccion);
    QVBoxLayout* c = seccion->contenido();
    if (!titular.isEmpty()) c->addWidget(encabezado(titular));
    const auto agregarCasilla = [&](const QString& texto) {
        // The box shows the trimmed text but is keyed and stored under the text as given, so the
        // block's list holds each option exactly as the option list spells it.
        auto* casilla = new QCheckBox(texto.trimmed());
        casilla->setAccessibleName(texto);
        _casillas.insert(claveOpcion(grupo, texto), casilla);
        connect(casilla, &QCheckBox::clicked, this, [this, texto, lista, otroTexto, opcionOtro](bool marcada) {
            modificar([&](BloqueEquipo& b) {
                alternarEnLista(b.*lista, texto, marcada);
                // Unchecking the free option clears its text.
                if (texto == opcionOtro && !marcada) (b.*otroTexto).clear();
            });
        });
        c->addWidget(casilla);
    };
    // The fixed options come first, then a separator, the free option and its text field.
    for (const QString& opcion : opciones) agregarCasilla(opcion);
    c->addWidget(separador());
    agregarCasilla(opcionOtro);
    QPlainTextEdit* campo = campoLineas(etiquetaOtro, lineasOtro, sugerenciaOtro);
    // The free field is found again by its label and its box by the group; refrescar shows the box
    // only while the free option is checked.
    _largos.insert(etiquetaOtro, campo);
    QWidget* caja = conEtiqueta(etiquetaOtro, campo);
    _cajasOtro.insert(grupo, caja);
    c->addWidget(caja);
    // textChanged also fires on refrescar's own ponerTexto, and modificar ignores those calls
    // through the _refrescando flag.
    connect(campo, &QPlainTextEdit::textChanged, this, [this, campo, otroTexto] {
        const QString texto = campo->toPlainText();
        modificar([&](BloqueEquipo& b) { b.*otroTexto = texto; });
    });
    return seccion;
}

// ---- parts used ----

void TarjetaEquipoInforme::_construirRepuestos(QVBoxLayout* columna) {
    auto* seccion = new SeccionDesplegable(QStringLiteral("Repuestos utilizados"), QString(), false, QStringLiteral("seccion_repuestos"));
    _secciones.insert(QStringLiteral("repuestos"), seccion);
    QVBoxLayout* c = seccion->contenido();
    c->addWidget(encabezado(QStringLiteral("¿Se utilizaron repuestos durante el servicio?")));
    auto* grupo = new QButtonGroup(this);
    // No comes before Sí here. Choosing No clears the chosen category and every part selection, so
    // turning parts back on starts empty.
    for (const bool valor : {false, true}) {
        const QString texto = valor ? QStringLiteral("Sí, se utilizaron repuestos") : QStringLiteral("No se utilizaron repuestos");
        auto* radio = new QRadioButton(texto);
        grupo->addButton(radio);
        _opciones.insert(claveOpcion(QStringLiteral("repuestos"), texto), radio);
        connect(radio, &QRadioButton::clicked, this, [this, valor] {
            modificar([valor](BloqueEquipo& b) {
                b.utilizaRepuestos = valor;
                if (!valor) {
                    b.categoriaRepuesto.reset();
                    b.repuestos.vaciarSelecciones();
                }
            });
        });
        c->addWidget(radio);
    }
    _zonaRepuestos = new QWidget;
    auto* zona = new QVBoxLayout(_zonaRepuestos);
    zona->setContentsMargins(0, 6, 0, 0);
    zona->setSpacing(8);
    zona->addWidget(encabezado(QStringLiteral("Categoría del repuesto")));
    _mosaicos = new QWidget;
    // The flow layout is installed as the layout of _mosaicos, and _refrescarCategorias adds the
    // tiles through it.
    new DisposicionFlujo(Qt::AlignLeft, 8, _mosaicos);
    zona->addWidget(_mosaicos);
    _tituloRepuestos = encabezado(QString());
    zona->addWidget(_tituloRepuestos);
    _filasRepuestos = new QVBoxLayout;
    _filasRepuestos->setSpacing(6);
    zona->addLayout(_filasRepuestos);
    c->addWidget(_zonaRepuestos);
    columna->addWidget(seccion);
}

QList<QPushButton*> TarjetaEquipoInforme::mosaicosCategoria() const { return _botonesCategoria; }

// Returns null when no row is shown for that inventory id.
QWidget* TarjetaEquipoInforme::filaRepuesto(const QString& inventarioId) const { return _filas.value(inventarioId); }

void TarjetaEquipoInforme::_refrescarCategorias(const BloqueEquipo& b) {
    // The signature joins the offered categories and the chosen one, so the tiles are rebuilt only
    // when either changes, not on every refresh of the card.
    const QStringList categorias = reglas_informe::categoriasOfrecidas(_pantalla.inventario(), _pantalla.estado().inventarioTecnico(), b);
    const QString firma = categorias.join(u'\n') + u'\x1f' + b.categoriaRepuesto.value_or(QString());
    if (firma == _firmaCategorias) return;
    _firmaCategorias = firma;
    // Old tiles are deleted later, because a click on one of them may be what led to this refresh.
    for (QPushButton* boton : std::as_const(_botonesCategoria)) boton->deleteLater();
    _botonesCategoria.clear();
    for (const QString& categoria : categorias) {
        const bool elegida = b.categoriaRepuesto == categoria;
        auto* boton = new QPushButton(categoria);
        boton->setFlat(true);
        boton->setCheckable(true);
        boton->setChecked(elegida);
        boton->setFixedWidth(170);
        boton->setMinimumHeight(64);
        boton->setCursor(Qt::PointingHandCursor);
        boton->setIcon(iconoTenido(icono(Icono::cajas), QColor(elegida ? kAzulSeleccion : colores::grisIcono)));
        boton->setIconSize(QSize(24, 24));
        boton->setStyleSheet(elegida ? QStringLiteral("QPushButton { background: #E3F2FD; border: 1.5px solid #1565C0; border-radius: 10px;"
                                                      " color: #1565C0; font-weight: 600; }")
                                     : QStringLiteral("QPushButton { background: white; border: 1px solid #BDBDBD; border-radius: 10px;"
                                                      " color: #263238; }"));
        // A tap only sets the category; the changed signature then rebuilds the tiles with the new
        // one highlighted.
        connect(boton, &QPushButton::clicked, this, [this, categoria] {
            modificar([&categoria](BloqueEquipo& x) { x.categoriaRepuesto = categoria; });
        });
        _mosaicos->layout()->addWidget(boton);
        _botonesCategoria << boton;
    }
}

void TarjetaEquipoInforme::_refrescarRepuestos(const BloqueEquipo& b) {
    const std::vector<InventarioTecnicoModel>& saldos = _pantalla.estado().inventarioTecnico();
    std::vector<InventarioModel> repuestos;
    // Without a chosen category, no parts are listed.
    if (b.categoriaRepuesto) repuestos = reglas_informe::repuestosDeCategoria(_pantalla.inventario(), saldos, b, *b.categoriaRepuesto);
    QString firma = b.categoriaRepuesto.value_or(QString());
    for (const InventarioModel& r : repuestos) {
        // Each listed part adds its id, its chosen quantity (−1 when not chosen), its available
        // stock and its name. A part chosen twice with 5 available adds =2/5/ and its name, so any
        // change of quantity or stock rebuilds the rows.
        firma += u'\x1f' + *r.id + u'=' + QString::number(b.repuestos.cantidad(*b.categoriaRepuesto, *r.id).value_or(-1)) + u'/' +
                 QString::number(reglas_informe::disponible(saldos, *r.id)) + u'/' + r.nombre;
    }
    // The heading follows the category before the early return, so it hides as soon as no category
    // is chosen, even when the rows stay.
    _tituloRepuestos->setVisible(b.categoriaRepuesto.has_value());
    if (firma == _firmaRepuestos) return;
    _firmaRepuestos = firma;
    _tituloRepuestos->setText(QStringLiteral("Repuestos de ") + b.categoriaRepuesto.value_or(QString()));
    // The old rows are deleted later and the map is cleared; with no category, the area then stays
    // empty.
    for (QWidget* fila : std::as_const(_filas)) fila->deleteLater();
    _filas.clear();
    if (!b.categoriaRepuesto) return;
    const QString categoria = *b.categoriaRepuesto;
    for (const InventarioModel& r : repuestos) {
        const QString id = *r.id;
        const std::optional<std::int64_t> cantidad = b.repuestos.cantidad(categoria, id);
        const bool elegido = cantidad.has_value();
        const std::int64_t disponible = reglas_informe::disponible(saldos, id);
        auto* fila = new QFrame;
        fila->setObjectName(QStringLiteral("filaRepuesto"));
        fila->setStyleSheet(elegido ? QStringLiteral("QFrame#filaRepuesto { border: 1.5px solid #1565C0; border-radius: 10px; }")
                                    : QStringLiteral("QFrame#filaRepuesto { border: 1px solid #E0E0E0; border-radius: 10px; }"));
        auto* linea = new QHBoxLayout(fila);
        linea->setContentsMargins(8, 6, 8, 6);
        auto* casilla = new QCheckBox;
        casilla->setChecked(elegido);
        // A part with no stock cannot be picked, but one already chosen can still be unchecked.
        casilla->setEnabled(disponible > 0 || elegido);
        casilla->setAccessibleName(r.nombre);
        connect(casilla, &QCheckBox::clicked, this, [this, categoria, id](bool marcada) {
            modificar([&](BloqueEquipo& x) {
                if (marcada) {
                    // Checking a part starts it at quantity 1.
                    x.repuestos.establecer(categoria, id, 1);
                } else {
                    x.repuestos.quitar(categoria, id);
                }
            });
        });
        linea->addWidget(casilla, 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        textos->addWidget(etiquetaTexto(r.nombre, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal)));
        textos->addWidget(etiquetaTexto(QStringLiteral("Código: ") + r.codigo, fuente(12), QColor(colores::grisTextoOscuro)));
        const QString marca = r.marca.value_or(QString());
        if (!marca.trimmed().isEmpty()) textos->addWidget(etiquetaTexto(QStringLiteral("Marca: ") + marca, fuente(12), QColor(colores::grisTextoOscuro)));
        auto* disponibleTexto = etiquetaTexto(QStringLiteral("Disponible: ") + QString::number(disponible) + u' ' + r.unidad, fuente(12, QFont::DemiBold),
                                              QColor(disponible < 1 ? colores::rojoError : kVerdeDisponible));
        disponibleTexto->setObjectName(QStringLiteral("disponible"));
        textos->addWidget(disponibleTexto);
        linea->addLayout(textos, 1);
        if (elegido) {
            auto* menos = botonPequeno(QStringLiteral("−"), QStringLiteral("Disminuir"));
            connect(menos, &QPushButton::clicked, this, [this, categoria, id] {
                modificar([&](BloqueEquipo& x) {
                    // A missing entry counts as 1, so the press then changes nothing; the quantity
                    // never falls below 1.
                    const std::int64_t actual = x.repuestos.cantidad(categoria, id).value_or(1);
                    if (actual > 1) x.repuestos.establecer(categoria, id, actual - 1);
                });
            });
            auto* valor = etiquetaTexto(QString::number(*cantidad), fuente(15, QFont::Bold), QColor(colores::textoPrincipal));
            valor->setObjectName(QStringLiteral("cantidad"));
            auto* mas = botonPequeno(QStringLiteral("+"), QStringLiteral("Aumentar"));
            // The plus button is disabled once the quantity reaches the stock. The handler checks
            // again against the stock captured when the row was built, and the signature rebuilds
            // the row whenever that stock changes.
            mas->setEnabled(*cantidad < disponible);
            connect(mas, &QPushButton::clicked, this, [this, categoria, id, disponible] {
                modificar([&](BloqueEquipo& x) {
                    const std::int64_t actual = x.repuestos.cantidad(categoria, id).value_or(0);
                    if (actual < disponible) x.repuestos.establecer(categoria, id, actual + 1);
                });
            });
            auto* quitar = new QToolButton;
            quitar->setIcon(iconoTenido(icono(Icono::papelera), QColor(colores::rojoError)));
            quitar->setToolTip(QStringLiteral("Quitar"));
            quitar->setAccessibleName(QStringLiteral("Quitar"));
            quitar->setAutoRaise(true);
            connect(quitar, &QToolButton::clicked, this, [this, categoria, id] {
                modificar([&](BloqueEquipo& x) { x.repuestos.quitar(categoria, id); });
            });
            // The quantity controls appear only on a chosen part's row, in the order minus, value,
            // plus, remove.
            for (QWidget* w : {static_cast<QWidget*>(menos), static_cast<QWidget*>(valor), static_cast<QWidget*>(mas),
                               static_cast<QWidget*>(quitar)}) {
                linea->addWidget(w, 0, Qt::AlignVCenter);
            }
        }
        _filasRepuestos->addWidget(fila);
        _filas.insert(id, fila);
    }
}

// ---- photos ----

void TarjetaEquipoInforme::_construirFotos(QVBoxLayout* columna) {
    // The photo section starts open, unlike the others.
    auto* seccion = new SeccionDesplegable(QStringLiteral("Evidencia Fotográfica"), QStringLiteral("Mínimo 2 fotografías por equipo"), true,
                                           QStringLiteral("seccion_fotos"));
    _secciones.insert(QStringLiteral("fotos"), seccion);
    QVBoxLayout* c = seccion->contenido();
    auto* nota = etiquetaTexto(QStringLiteral("Debe registrar mínimo 2 fotografías como evidencia del servicio realizado en cada equipo."),
                               fuente(13), QColor(colores::grisTextoOscuro));
    nota->setWordWrap(true);
    c->addWidget(nota);
    auto* botones = new QHBoxLayout;
    auto* camara = new QPushButton(iconoTenido(icono(Icono::camara), QColor(colores::azulOscuro)), QStringLiteral("Tomar foto"));
    auto* galeria = new QPushButton(iconoTenido(icono(Icono::carpeta), QColor(colores::azulOscuro)), QStringLiteral("Galería"));
    for (QPushButton* b : {camara, galeria}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #90A4AE; border-radius: 10px; padding: 8px; }"));
        botones->addWidget(b, 1);
    }
    camara->setObjectName(QStringLiteral("tomarFoto"));
    galeria->setObjectName(QStringLiteral("galeria"));
    // The screen takes or picks the photo for this card's block; the card shows it once refrescar
    // finds it in the block.
    connect(camara, &QPushButton::clicked, this, [this] { _pantalla.tomarFoto(_indice); });
    connect(galeria, &QPushButton::clicked, this, [this] { _pantalla.elegirDeGaleria(_indice); });
    c->addLayout(botones);
    _sinFotos = new QWidget;
    auto* vacio = new QVBoxLayout(_sinFotos);
    vacio->setAlignment(Qt::AlignCenter);
    auto* imagen = new QLabel;
    imagen->setPixmap(iconoTenido(icono(Icono::camara), QColor(colores::grisIcono)).pixmap(40, 40));
    imagen->setAlignment(Qt::AlignCenter);
    vacio->addWidget(imagen);
    vacio->addWidget(etiquetaTexto(QStringLiteral("Aún no hay fotografías"), fuente(14, QFont::DemiBold), QColor(colores::grisTextoOscuro)), 0,
                     Qt::AlignCenter);
    vacio->addWidget(etiquetaTexto(QStringLiteral("Agregue mínimo 2 fotografías"), fuente(12), QColor(colores::grisTexto)), 0, Qt::AlignCenter);
    c->addWidget(_sinFotos);
    _rejillaFotos = new QWidget;
    new QGridLayout(_rejillaFotos);
    c->addWidget(_rejillaFotos);
    columna->addWidget(seccion);
}

// Counts the photo keys remembered by the last _refrescarFotos, which are the photos currently
// drawn.
int TarjetaEquipoInforme::fotosMostradas() const { return static_cast<int>(_fotosMostradas.size()); }

void TarjetaEquipoInforme::_refrescarFotos(const BloqueEquipo& b) {
    std::vector<std::pair<const char*, qsizetype>> actuales;
    // A photo is recognised by its data pointer and size, not by its bytes. An unchanged
    // QByteArray keeps sharing the same data, so comparing pointers spots added, removed or
    // reordered photos without reading the images.
    for (const FotoInforme& f : b.fotos) actuales.emplace_back(f.foto().foto.constData(), f.foto().foto.size());
    // The placeholder and the grid are switched before the early return, so they follow the count
    // even when the thumbnails stay.
    _sinFotos->setVisible(actuales.empty());
    _rejillaFotos->setVisible(!actuales.empty());
    if (actuales == _fotosMostradas) return;
    _fotosMostradas = actuales;
    auto* rejilla = static_cast<QGridLayout*>(_rejillaFotos->layout());
    // Every cell is taken out of the grid and deleted later, while the layout items themselves are
    // deleted at once.
    while (QLayoutItem* item = rejilla->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    QMap<const char*, QPixmap> vigentes;
    for (std::size_t i = 0; i < b.fotos.size(); ++i) {
        const QByteArray& bytes = b.fotos[i].foto().foto;
        // Thumbnails already decoded are reused by data pointer; only new photos go through
        // miniaturaDe.
        QPixmap miniatura = _miniaturas.contains(bytes.constData()) ? _miniaturas.value(bytes.constData()) : miniaturaDe(bytes);
        vigentes.insert(bytes.constData(), miniatura);
        auto* celda = new QLabel;
        celda->setObjectName(QStringLiteral("fotoEquipo"));
        celda->setFixedSize(180, 180);
        celda->setScaledContents(true);
        celda->setStyleSheet(QStringLiteral("QLabel { background: #ECEFF1; border-radius: 8px; }"));
        // A photo that cannot be decoded leaves the grey cell empty, with only its delete button.
        if (!miniatura.isNull()) celda->setPixmap(miniatura);
        auto* eliminar = new QToolButton(celda);
        eliminar->setIcon(iconoTenido(icono(Icono::papelera), Qt::white));
        eliminar->setToolTip(QStringLiteral("Eliminar fotografía"));
        eliminar->setAccessibleName(QStringLiteral("Eliminar fotografía"));
        eliminar->setStyleSheet(QStringLiteral("QToolButton { background: rgba(198,40,40,220); border-radius: 15px; }"));
        eliminar->setFixedSize(30, 30);
        // The delete button is a child of the cell. Placing it at 180 − 36 leaves 6 pixels between
        // its 30-pixel width and the cell's right edge, matching the 6 pixels from the top.
        eliminar->move(180 - 36, 6);
        connect(eliminar, &QToolButton::clicked, this, [this, i] {
            modificar([i](BloqueEquipo& x) {
                // Deletes by index, which stays valid because any change to the photo list
                // rebuilds every cell.
                if (i < x.fotos.size()) x.fotos.erase(x.fotos.begin() + static_cast<std::ptrdiff_t>(i));
            });
        });
        // Two photos fit per row: the third photo, index 2, goes to row 1, column 0.
        rejilla->addWidget(celda, static_cast<int>(i / 2), static_cast<int>(i % 2), Qt::AlignLeft);
    }
    // Only thumbnails of photos still present are kept, so removed ones are released.
    _miniaturas = std::move(vigentes);
}

// ---- state, recommendations, the rest ----

void TarjetaEquipoInforme::_construirEstado(QVBoxLayout* columna) {
    auto* seccion = new SeccionDesplegable(QStringLiteral("Estado del equipo: -"), QString(), false, QStringLiteral("seccion_estado"));
    _secciones.insert(QStringLiteral("estado"), seccion);
    auto* grupo = new QButtonGroup(this);
    _grupoEstado = grupo;
    for (const QString& estado : opciones_informe::estadosEquipo()) {
        auto* radio = new QRadioButton(estado);
        // Only this state gets an icon, matched by its exact text.
        if (estado == QStringLiteral("Requiere revisión en laboratorio")) radio->setIcon(iconoTenido(icono(Icono::laboratorio), QColor(colores::azulOscuro)));
        grupo->addButton(radio);
        _opciones.insert(claveOpcion(QStringLiteral("estado"), estado), radio);
        connect(radio, &QRadioButton::clicked, this, [this, estado] { modificar([&estado](BloqueEquipo& b) { b.estado = estado; }); });
        seccion->contenido()->addWidget(radio);
    }
    columna->addWidget(seccion);
}

void TarjetaEquipoInforme::_construirFinal(QVBoxLayout* columna) {
    QPlainTextEdit* observaciones = campoLineas(QStringLiteral("Observaciones"), 5);
    _largos.insert(QStringLiteral("Observaciones"), observaciones);
    // This also fires on refrescar's own text updates, which modificar drops.
    connect(observaciones, &QPlainTextEdit::textChanged, this, [this, observaciones] {
        const QString texto = observaciones->toPlainText();
        modificar([&](BloqueEquipo& b) { b.observaciones = texto; });
    });
    columna->addWidget(conEtiqueta(QStringLiteral("Observaciones"), observaciones));

    auto* fila = new QHBoxLayout;
    fila->addWidget(encabezado(QStringLiteral("Sello de servicio N.º")));
    QLineEdit* sello = campoLinea(QStringLiteral("Sello de servicio N.º"), QStringLiteral("Número del sello"));
    _campos.insert(QStringLiteral("Sello de servicio N.º"), sello);
    // Seal edits go straight to the block; refrescar finds the field again under the same label.
    connect(sello, &QLineEdit::textEdited, this, [this](const QString& texto) { modificar([&](BloqueEquipo& b) { b.sello = texto; }); });
    fila->addWidget(sello, 1);
    columna->addLayout(fila);

    auto* seccion = new SeccionDesplegable(QStringLiteral("¿Agregar otro equipo?: No"), QString(), false, QStringLiteral("seccion_agregar"));
    _secciones.insert(QStringLiteral("agregar"), seccion);
    auto* grupo = new QButtonGroup(this);
    for (const bool valor : {false, true}) {
        const QString texto = valor ? QStringLiteral("Sí") : QStringLiteral("No");
        auto* radio = new QRadioButton(texto);
        grupo->addButton(radio);
        _opciones.insert(claveOpcion(QStringLiteral("agregar"), texto), radio);
        connect(radio, &QRadioButton::clicked, this, [this, valor] {
            // This handler writes the whole form state instead of going through modificar, so it
            // checks the refresh flag itself.
            if (_refrescando) return;
            // "Sí" on the last card appends a new one; on any other it only sets the value.
            _pantalla.estado().modificar([this, valor](ValoresInforme& v) {
                // The block may already be gone by the time of the click.
                if (_indice >= v.bloques.size()) return;
                v.bloques[_indice].agregarOtro = valor;
                if (valor && _indice + 1 == v.bloques.size()) v.bloques.emplace_back();
            });
        });
        seccion->contenido()->addWidget(radio);
    }
    columna->addWidget(seccion);
}

// ---- the controls follow the block ----

void TarjetaEquipoInforme::refrescar() {
    const BloqueEquipo* b = bloque();
    // A card whose block is gone keeps its controls as they are.
    if (!b) return;
    _refrescando = true;
    const bool editable = _pantalla.estado().editable();
    // A report that cannot be edited disables the whole card.
    setEnabled(editable);
    // Each field is looked up by the label it was created with, so these strings must match those
    // in _construirDatos and _construirFinal.
    ponerTexto(_campos.value(QStringLiteral("Serial *")), b->serial);
    ponerTexto(_campos.value(QStringLiteral("Serial interno LUXANDRIVO *")), b->serialInterno);
    ponerTexto(_campos.value(QStringLiteral("Equipo / Instrumento *")), b->nombre);
    ponerTexto(_campos.value(QStringLiteral("Marca *")), b->marca);
    ponerTexto(_campos.value(QStringLiteral("Modelo *")), b->modelo);
    ponerTexto(_campos.value(QStringLiteral("Intervalo de medida")), b->capacidad);
    ponerTexto(_campos.value(QStringLiteral("Ubicación del Equipo *")), b->ubicacion);
    ponerTexto(_campos.value(QStringLiteral("Sello de servicio N.º")), b->sello);
    // The two serials exclude each other. A catalogue record may bring both (a serial and an
    // internal serial other than "No aplica"), which the save refuses: the internal serial then
    // stays editable, so it can be emptied or set to "No aplica".
    const QString interno = b->serialInterno.trimmed();
    // With serial S1 and an internal serial that is blank or not applicable, the serial stays
    // editable and the internal one is locked. With both blank, both are editable. With any real
    // internal serial, the serial is locked and the internal one stays open.
    const bool internoEnConflicto = !interno.isEmpty() && interno != mapeo_bloque::noAplica;
    _campos.value(QStringLiteral("Serial *"))->setEnabled(!internoEnConflicto);
    _campos.value(QStringLiteral("Serial interno LUXANDRIVO *"))->setEnabled(b->serial.trimmed().isEmpty() || internoEnConflicto);

    // The list is reset only when the block's suggestions differ from those last shown, so an
    // unrelated refresh does not disturb it.
    if (!(b->sugerencias == _coincidenciasMostradas)) {
        // The rows shown until now stay valid while the list compares them with the new ones.
        CoincidenciasCatalogo nuevas = b->sugerencias;
        _coincidencias->establecerFilas(nuevas.filas());
        _coincidenciasMostradas = std::move(nuevas);
        _coincidencias->setVisible(!_coincidenciasMostradas.empty());
    }

    // Both radios are set explicitly, so the pair always mirrors the boolean.
    _opciones.value(QStringLiteral("certificado|Sí"))->setChecked(b->requiereCertificado);
    _opciones.value(QStringLiteral("certificado|No"))->setChecked(!b->requiereCertificado);
    _certificado->setVisible(b->requiereCertificado);

    // The table holds references into the block, valid only during this call; its labels must
    // match the free fields' labels given to _seccionCasillas.
    const struct {
        const char* grupo;
        const QStringList& lista;
        const QString& texto;
        const char* etiqueta;
        const QString& otra;
    } grupos[] = {
        {"magnitud", b->magnitudes, b->otraMagnitud, "Especifique la magnitud / variable", opciones_informe::otro},
        {"tipo", b->tiposServicio, b->otroTipoServicio, "Especifique el tipo de servicio", opciones_informe::otro},
        {"actividad", b->trabajosSeleccionados, b->otraActividad, "Especifique la actividad", opciones_informe::otro},
        {"recomendacion", b->recomendacionesSeleccionadas, b->recomendaciones, "Recomendación adicional", opciones_informe::otros},
    };
    for (const auto& g : grupos) {
        const QString grupo = QString::fromLatin1(g.grupo);
        for (auto i = _casillas.cbegin(); i != _casillas.cend(); ++i) {
            // For a key such as tipo|X, the text after the group and bar, X, is looked up in the
            // block's list; the prefix test skips boxes of the other groups.
            if (i.key().startsWith(grupo + u'|')) i.value()->setChecked(g.lista.contains(i.key().mid(grupo.size() + 1)));
        }
        // The free text box shows only while its free option is checked.
        _cajasOtro.value(grupo)->setVisible(g.lista.contains(g.otra));
        ponerTexto(_largos.value(QString::fromUtf8(g.etiqueta)), g.texto);
    }
    // The section headers are rebuilt from the block's current values on every refresh.
    _secciones.value(QStringLiteral("magnitud"))->establecerSubtitulo(reglas_informe::subtituloMagnitudes(*b));
    _secciones.value(QStringLiteral("tipo"))->establecerTitulo(reglas_informe::tituloTiposServicio(*b));
    _secciones.value(QStringLiteral("actividad"))->establecerSubtitulo(reglas_informe::subtituloActividades(*b));
    _secciones.value(QStringLiteral("recomendacion"))->establecerSubtitulo(reglas_informe::subtituloRecomendaciones(*b));
    _secciones.value(QStringLiteral("repuestos"))->establecerSubtitulo(reglas_informe::subtituloRepuestos(*b));
    _secciones.value(QStringLiteral("estado"))->establecerTitulo(reglas_informe::tituloEstado(*b));
    _secciones.value(QStringLiteral("agregar"))->establecerTitulo(reglas_informe::tituloAgregarOtro(*b));

    _opciones.value(QStringLiteral("repuestos|No se utilizaron repuestos"))->setChecked(!b->utilizaRepuestos);
    _opciones.value(QStringLiteral("repuestos|Sí, se utilizaron repuestos"))->setChecked(b->utilizaRepuestos);
    // Categories and parts are refreshed only while parts are in use; meanwhile their signatures
    // keep their last values.
    _zonaRepuestos->setVisible(b->utilizaRepuestos);
    if (b->utilizaRepuestos) {
        _refrescarCategorias(*b);
        _refrescarRepuestos(*b);
    }
    _refrescarFotos(*b);
    // No state: no option checked (an exclusive group keeps one checked).
    _grupoEstado->setExclusive(false);
    for (const QString& estado : opciones_informe::estadosEquipo()) {
        _opciones.value(claveOpcion(QStringLiteral("estado"), estado))->setChecked(b->estado == estado);
    }
    _grupoEstado->setExclusive(true);
    ponerTexto(_largos.value(QStringLiteral("Observaciones")), b->observaciones);
    _opciones.value(QStringLiteral("agregar|Sí"))->setChecked(b->agregarOtro);
    _opciones.value(QStringLiteral("agregar|No"))->setChecked(!b->agregarOtro);
    // Clearing the flag last lets later user edits reach the state again.
    _refrescando = false;
}

}  // namespace korvan
