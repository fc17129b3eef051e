/*
 * Provides the wizard step that edits opening-hour blocks for one location at a time. _bloques
 * holds one block list per location and _actual picks the location on screen. agregarBloque,
 * eliminarBloque, cambiarDia and seleccionarHora each change _bloques[_actual] and then call
 * redibujar. redibujar refreshes the header card and rebuilds every block card through
 * tarjetaBloque; each card's buttons capture the block index and call back into those methods.
 * With no locations the constructor shows only a notice, and the methods return early because
 * _bloques is empty.
 */
#include "screens/clientes/dialogos/steps/horario_step.h"

#include "theme.h"
#include "utils/tareas.h"
#include "widgets/comunes.h"
#include "widgets/selector_hora.h"
#include "widgets/tarjeta.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

namespace {

// Indexed by day - 1 for days 1 to 6, matching HorarioBloque's numbering.
const char* const kDias[] = {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb"};
// Used only as the badge's initial background.
constexpr QRgb kAzul = 0x0D47A1;

QLabel* texto(const QString& t, const QFont& f, QRgb color) { return etiquetaTexto(t, f, QColor(color)); }

// Unchecked chips are white with a grey border; checked ones fill with the primary orange. The
// shared disabled style is appended.
QString estiloChip() {
    return QStringLiteral(
               "QPushButton { min-height: 34px; max-height: 34px; min-width: 52px; padding: 0 10px; border-radius: 17px;"
               " background: white; color: %1; border: 1px solid #CFD8DC; font-weight: 600; }"
               "QPushButton:checked { background: %2; color: white; border: 1px solid %2; }")
               .arg(QColor(colores::textoPrincipal).name(), QColor(colores::naranjaPrimario).name()) +
           estiloDeshabilitado(QStringLiteral("QPushButton"));
}

QString estiloHora() {
    return QStringLiteral(
        "QPushButton { min-height: 44px; max-height: 44px; border-radius: 10px; background: #F8F8F8; color: #1B1C1F;"
        " border: 1px solid #DADADA; font-size: 18px; font-weight: bold; padding: 0 16px; text-align: left; }") +
           estiloDeshabilitado(QStringLiteral("QPushButton"));
}

// White bold text on a rounded coloured background, centred.
QLabel* insignia(const QString& t, QRgb fondo) {
    auto* l = texto(t, fuente(12, QFont::Bold), 0xFFFFFF);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 2px 10px;").arg(QColor(fondo).name()));
    return l;
}

}  // namespace

// A location of the empresa kind is always called "Ubicación principal", whatever its name.
// Otherwise the trimmed name is used, or a 1-based fallback, e.g. position 1 without a name gives
// "Sede 2".
QString HorarioStep::nombreUbicacion(const UbicacionModel& u, int posicion) {
    if (u.tipo == TipoUbicacion::empresa) return QStringLiteral("Ubicación principal");
    const QString nombre = u.nombre.value_or(QString()).trimmed();
    if (!nombre.isEmpty()) return nombre;
    return QStringLiteral("Sede %1").arg(posicion + 1);
}

// Each location starts with one list holding bloqueInicial(); e.g. three locations give three
// lists, each with a 07:00–17:00 Monday–Friday block.
HorarioStep::HorarioStep(std::vector<UbicacionModel> ubicaciones, QWidget* padre)
    : QWidget(padre), _ubicaciones(std::move(ubicaciones)), _bloques(_ubicaciones.size(), {bloqueInicial()}) {
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(12);
    // Nothing else is built and redibujar is never called, so the name, badge, address and list
    // widgets are not created.
    if (_ubicaciones.empty()) {
        auto* aviso = texto(QStringLiteral("No hay ubicaciones disponibles para configurar horarios."), fuente(15),
                            colores::grisTextoOscuro);
        aviso->setAlignment(Qt::AlignCenter);
        aviso->setWordWrap(true);
        disposicion->addStretch(1);
        disposicion->addWidget(aviso);
        disposicion->addStretch(1);
        return;
    }

    disposicion->addWidget(new TituloSeccion(QStringLiteral("Horarios de atención")));
    auto* explicacion = new TextoAjustado(
        QStringLiteral("Configura los días y las horas para cada ubicación. Los horarios se administran de forma independiente."),
        fuente(14), QColor(colores::grisTexto));
    disposicion->addWidget(explicacion);

    auto* tarjeta = new Tarjeta;
    tarjeta->setObjectName(QStringLiteral("tarjetaUbicacionHorario"));
    auto* interior = static_cast<QVBoxLayout*>(tarjeta->layout());
    interior->setSpacing(6);
    interior->addWidget(texto(QStringLiteral("UBICACIÓN DE ATENCIÓN"), fuente(11, QFont::Bold), colores::grisTexto));
    auto* fila = new QHBoxLayout;
    _nombre = texto(QString(), fuente(17, QFont::Bold), colores::azulOscuro);
    _nombre->setObjectName(QStringLiteral("nombreUbicacionHorario"));
    fila->addWidget(_nombre, 1);
    _insignia = insignia(QString(), kAzul);
    _insignia->setObjectName(QStringLiteral("insigniaUbicacion"));
    fila->addWidget(_insignia);
    interior->addLayout(fila);
    _direccion = texto(QString(), fuente(13), colores::grisTextoOscuro);
    _direccion->setWordWrap(true);
    interior->addWidget(_direccion);
    // The selector appears only when there is something to switch to; each entry reads "name ·
    // city".
    if (_ubicaciones.size() > 1) {
        interior->addSpacing(8);
        interior->addWidget(texto(QStringLiteral("Cambiar ubicación"), fuente(13, QFont::DemiBold), 0x424242));
        _selector = new QComboBox;
        _selector->setObjectName(QStringLiteral("selectorUbicacion"));
        _selector->setAccessibleName(QStringLiteral("Cambiar ubicación"));
        for (std::size_t i = 0; i < _ubicaciones.size(); ++i) {
            _selector->addItem(nombreUbicacion(_ubicaciones[i], static_cast<int>(i)) + QStringLiteral(" · ") +
                               _ubicaciones[i].ciudad);
        }
        // activated fires only on user choice, so the setCurrentIndex inside redibujar does not
        // call back into mostrarUbicacion.
        connect(_selector, &QComboBox::activated, this, &HorarioStep::mostrarUbicacion);
        interior->addWidget(_selector);
    }
    disposicion->addWidget(tarjeta);

    auto* cabecera = new QHBoxLayout;
    cabecera->addWidget(new TituloSeccion(QStringLiteral("Bloques de horario")), 1);
    auto* agregar = new QPushButton(QStringLiteral("Agregar"));
    agregar->setObjectName(QStringLiteral("botonAgregarBloque"));
    agregar->setFlat(true);
    agregar->setCursor(Qt::PointingHandCursor);
    connect(agregar, &QPushButton::clicked, this, &HorarioStep::agregarBloque);
    cabecera->addWidget(agregar);
    disposicion->addLayout(cabecera);
    disposicion->addWidget(texto(QStringLiteral("Puedes crear varios bloques si la atención tiene diferentes jornadas."),
                                 fuente(13), colores::grisTexto));
    _listaBloques = new QVBoxLayout;
    _listaBloques->setSpacing(10);
    disposicion->addLayout(_listaBloques);
    disposicion->addStretch(1);
    // Fills the header and the block cards for location 0 once every widget exists.
    redibujar();
}

// The static empty list covers the no-location case without indexing into _bloques.
const std::vector<HorarioBloque>& HorarioStep::bloquesActuales() const {
    static const std::vector<HorarioBloque> ninguno;
    return _bloques.empty() ? ninguno : _bloques[static_cast<std::size_t>(_actual)];
}

void HorarioStep::mostrarUbicacion(int posicion) {
    // Out-of-range positions are ignored, leaving _actual always a valid index.
    if (posicion < 0 || posicion >= static_cast<int>(_ubicaciones.size())) return;
    _actual = posicion;
    redibujar();
}

void HorarioStep::agregarBloque() {
    if (_bloques.empty()) return;
    // A new block uses the struct defaults, 08:00–17:00 with no days. It therefore shows the
    // no-days warning and fails horarioValido until a day is chosen.
    _bloques[static_cast<std::size_t>(_actual)].push_back(HorarioBloque{});
    redibujar();
}

void HorarioStep::eliminarBloque(int bloque) {
    if (_bloques.empty()) return;
    auto& bloques = _bloques[static_cast<std::size_t>(_actual)];
    // A location always keeps at least one block.
    if (bloques.size() <= 1 || bloque < 0 || bloque >= static_cast<int>(bloques.size())) return;
    bloques.erase(bloques.begin() + bloque);
    redibujar();
}

void HorarioStep::cambiarDia(int bloque, int dia, bool seleccionado) {
    if (_bloques.empty()) return;
    auto& bloques = _bloques[static_cast<std::size_t>(_actual)];
    // Only days 1 to 6 are accepted, the same range the chips offer.
    if (bloque < 0 || bloque >= static_cast<int>(bloques.size()) || dia < 1 || dia > 6) return;
    auto& dias = bloques[static_cast<std::size_t>(bloque)].diasSeleccionados;
    if (seleccionado) {
        dias.insert(dia);
    } else {
        dias.erase(dia);
    }
    redibujar();
}

QCoro::Task<> HorarioStep::seleccionarHora(int bloque, bool inicio) {
    if (_bloques.empty()) co_return;
    // The location is saved before the picker opens, because the user can switch location while it
    // is shown. The result must go to the location the picker was opened for.
    const int ubicacion = _actual;
    const auto& bloques = _bloques[static_cast<std::size_t>(ubicacion)];
    if (bloque < 0 || bloque >= static_cast<int>(bloques.size())) co_return;
    const HorarioBloque& b = bloques[static_cast<std::size_t>(bloque)];
    const Dueno<HorarioStep> yo(this);
    auto pregunta = elegirHora(this, inicio ? b.inicio : b.fin,
                               inicio ? QStringLiteral("Hora de inicio") : QStringLiteral("Hora de finalización"));
    const std::optional<QTime> elegida = co_await yo(std::move(pregunta));
    if (!elegida) co_return;
    // _bloques is read again after the wait instead of reusing bloques or b, since blocks may have
    // been added or removed meanwhile.
    auto& ahora = yo->_bloques[static_cast<std::size_t>(ubicacion)];
    // A block removed while the picker was open drops the chosen time instead of writing past the
    // end.
    if (bloque >= static_cast<int>(ahora.size())) co_return;
    (inicio ? ahora[static_cast<std::size_t>(bloque)].inicio : ahora[static_cast<std::size_t>(bloque)].fin) = *elegida;
    yo->redibujar();
}

void HorarioStep::redibujar() {
    // The early return covers the constructor's no-location path, where the list and labels were
    // never created.
    if (!_listaBloques) return;
    const UbicacionModel& u = _ubicaciones[static_cast<std::size_t>(_actual)];
    _nombre->setText(nombreUbicacion(u, _actual));
    const bool principal = u.tipo == TipoUbicacion::empresa;
    _insignia->setText(principal ? QStringLiteral("Principal") : QStringLiteral("Sede"));
    QStringList partes;
    // The address line is shown only when the address or the city has text. A department alone
    // leaves the line hidden; e.g. address "Cra 1" and city "Cali" give "Cra 1, Cali".
    if (!u.direccion.trimmed().isEmpty() || !u.ciudad.trimmed().isEmpty()) {
        for (const QString& p : {u.direccion, u.ciudad, u.departamento}) {
            if (!p.trimmed().isEmpty()) partes << p.trimmed();
        }
    }
    _direccion->setText(partes.join(QStringLiteral(", ")));
    _direccion->setVisible(!partes.isEmpty());
    if (_selector) _selector->setCurrentIndex(_actual);

    // Old cards are hidden and deleted later rather than at once, because this runs from a click
    // on one of their own buttons; deleting the sender inside its signal would destroy it
    // mid-call.
    while (QLayoutItem* item = _listaBloques->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const auto& bloques = bloquesActuales();
    // The cards are rebuilt from the data, so every index they capture matches the current list.
    for (int i = 0; i < static_cast<int>(bloques.size()); ++i) {
        QWidget* tarjeta = tarjetaBloque(i);
        _listaBloques->addWidget(tarjeta);
        tarjeta->show();
    }
}

// indice must be a valid position in the current location's list; only redibujar calls this, with
// indices from that list.
QWidget* HorarioStep::tarjetaBloque(int indice) {
    const HorarioBloque& b = bloquesActuales()[static_cast<std::size_t>(indice)];
    auto* tarjeta = new Tarjeta;
    tarjeta->setObjectName(QStringLiteral("tarjetaBloque"));
    auto* interior = static_cast<QVBoxLayout*>(tarjeta->layout());
    interior->setSpacing(10);

    auto* cabecera = new QHBoxLayout;
    cabecera->setSpacing(10);
    auto* numero = texto(QString::number(indice + 1), fuente(13, QFont::Bold), 0xFFFFFF);
    numero->setAlignment(Qt::AlignCenter);
    numero->setFixedSize(28, 28);
    numero->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(QColor(colores::azulOscuro).name()));
    cabecera->addWidget(numero);
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(2);
    titulos->addWidget(texto(QStringLiteral("Bloque %1").arg(indice + 1), fuente(15, QFont::Bold), colores::azulOscuro));
    const std::size_t n = b.diasSeleccionados.size();
    // E.g. 0 gives "Sin días seleccionados", 1 gives the singular form, and 5 gives "5 días
    // seleccionados".
    const QString resumen = n == 0   ? QStringLiteral("Sin días seleccionados")
                            : n == 1 ? QStringLiteral("1 día seleccionado")
                                     : QStringLiteral("%1 días seleccionados").arg(n);
    auto* etiquetaResumen = texto(resumen, fuente(13), colores::grisTexto);
    etiquetaResumen->setObjectName(QStringLiteral("resumenBloque"));
    titulos->addWidget(etiquetaResumen);
    cabecera->addLayout(titulos, 1);
    // The delete button appears only when removal is allowed, matching eliminarBloque's one-block
    // minimum.
    if (bloquesActuales().size() > 1) {
        auto* quitar = new QPushButton(QStringLiteral("Eliminar"));
        quitar->setObjectName(QStringLiteral("botonEliminarBloque"));
        quitar->setToolTip(QStringLiteral("Eliminar bloque"));
        quitar->setFlat(true);
        quitar->setCursor(Qt::PointingHandCursor);
        connect(quitar, &QPushButton::clicked, this, [this, indice] { eliminarBloque(indice); });
        cabecera->addWidget(quitar, 0, Qt::AlignTop);
    }
    interior->addLayout(cabecera);

    auto* horas = new QHBoxLayout;
    horas->setSpacing(12);
    for (const bool inicio : {true, false}) {
        auto* columna = new QVBoxLayout;
        columna->setSpacing(4);
        columna->addWidget(texto(inicio ? QStringLiteral("HORA DE INICIO") : QStringLiteral("HORA DE FINALIZACIÓN"),
                                 fuente(11, QFont::Bold), colores::grisTexto));
        auto* boton = new QPushButton(formatearHora(inicio ? b.inicio : b.fin));
        boton->setObjectName(inicio ? QStringLiteral("botonHoraInicio") : QStringLiteral("botonHoraFin"));
        boton->setCursor(Qt::PointingHandCursor);
        boton->setStyleSheet(estiloHora());
        connect(boton, &QPushButton::clicked, this,
                [this, indice, inicio] {
                    // The time picker is awaited in its own task so this click handler returns at
                    // once.
                    lanzarSinEsperar(this, [indice, inicio](Dueno<HorarioStep> yo) { return yo->seleccionarHora(indice, inicio); },
                                     QStringLiteral("HORARIO: "));
                });
        columna->addWidget(boton);
        horas->addLayout(columna, 1);
    }
    interior->addLayout(horas);

    interior->addWidget(texto(QStringLiteral("Días de atención"), fuente(14, QFont::DemiBold), 0x424242));
    interior->addWidget(texto(QStringLiteral("Selecciona los días"), fuente(12), colores::grisTexto));
    auto* dias = new QHBoxLayout;
    dias->setSpacing(8);
    // One checkable chip per day 1 to 6, checked when the block already has that day.
    for (int d = 1; d <= 6; ++d) {
        auto* chip = new QPushButton(QString::fromUtf8(kDias[d - 1]));
        chip->setObjectName(QStringLiteral("chipDia"));
        chip->setCheckable(true);
        chip->setChecked(b.diasSeleccionados.contains(d));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(estiloChip());
        // clicked carries the chip's new checked state, which becomes the add or remove flag for
        // cambiarDia.
        connect(chip, &QPushButton::clicked, this, [this, indice, d](bool marcado) { cambiarDia(indice, d, marcado); });
        dias->addWidget(chip);
    }
    dias->addStretch(1);
    interior->addLayout(dias);
    // The same condition that makes horarioValido fail gets a visible warning on the card.
    if (b.diasSeleccionados.empty()) {
        auto* aviso = texto(QStringLiteral("Selecciona al menos un día para este bloque."), fuente(13), colores::rojoError);
        aviso->setObjectName(QStringLiteral("avisoSinDias"));
        interior->addWidget(aviso);
    }
    return tarjeta;
}

}  // namespace korvan
