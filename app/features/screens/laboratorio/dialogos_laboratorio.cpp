/*
 * Builds three laboratory dialogs: choosing the technicians of an intervention, recording one
 * update, and recording one intervention for several selected instruments. The widgets hold the
 * state as it is typed. `datos` reads that state back, with the texts trimmed, when the main
 * button is pressed. In the two recording dialogs, `pulsar` checks the data, through the caller's
 * `_guardar` callback or through `rtl::validarMasivo`. On a refusal it shows the message and
 * returns false. Photo picking, the date and time pickers and the refusal messages run as tasks
 * started without waiting and tied to the dialog. Those that touch the dialog after an await first
 * check that it is still alive.
 */
#include "screens/laboratorio/dialogos_laboratorio.h"

#include "models/documento_laboratorio.h"
#include "models/user_model.h"
#include "plataforma/servicios_plataforma.h"
#include "screens/laboratorio/campos_ingreso.h"
#include "theme.h"
#include "utils/errores.h"
#include "utils/formato.h"
#include "utils/tareas.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/selector_fecha.h"
#include "widgets/selector_hora.h"

#include <QComboBox>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

namespace rtl = reglas_trabajo_lab;

namespace {

// Tag passed with every task started without waiting in this file.
const QString kEtiquetaDialogosLab = QStringLiteral("DIALOGO LAB: ");

QComboBox* nuevaListaDialogoLab() {
    auto* c = new QComboBox;
    c->setFont(fuente(15));
    c->setMinimumHeight(44);
    return c;
}

// With n = 3 this gives "Evidencias fotográficas (3)". The photo buttons are given this text again
// after every added photo.
QString textoFotosLab(std::size_t n) { return QStringLiteral("Evidencias fotográficas (%1)").arg(n); }

QPushButton* nuevoBotonFotosLab() {
    auto* b = new QPushButton(textoFotosLab(0));
    b->setFlat(true);
    b->setIcon(icono(Icono::camara));
    b->setObjectName(QStringLiteral("botonFotos"));
    return b;
}

// Returns the body and hands its column back through the reference, so callers can fill the column
// before `establecerCuerpo`.
QWidget* nuevoCuerpoDialogoLab(QVBoxLayout*& columna) {
    auto* cuerpo = new QWidget;
    columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(10);
    return cuerpo;
}

// A photo picked for a dialog: a refusal (over 8 MB) is shown; a cancel adds nothing.
template <class D>
void tomarFotoDialogoLab(D* dialogo, plataforma::SelectorArchivos* selector) {
    // With a null selector, the photo button does nothing.
    if (!selector) return;
    lanzarSinEsperar(
        dialogo,
        [selector](Dueno<D> yo) -> QCoro::Task<> {
            std::optional<Adjunto> foto;
            QString error;
            try {
                // Any exception from picking becomes user-facing text, so it never escapes the
                // task started without waiting.
                auto eleccion = SelectorAdjuntos::foto(*selector);
                foto = co_await std::move(eleccion);
            } catch (...) {
                error = textoParaUsuario(std::current_exception());
            }
            // The dialog may have been destroyed while the picker was open. In that case neither
            // the photo nor the error is applied.
            if (!yo.vive()) co_return;
            // A cancelled pick leaves both `foto` and `error` empty, so nothing happens.
            if (foto) yo->agregarFoto(std::move(*foto));
            if (!error.isEmpty()) {
                auto aviso = mostrarMensaje(&yo.objeto(), error, {.error = true});
                co_await std::move(aviso);
            }
        },
        kEtiquetaDialogosLab);
}

// Shows the message without waiting for it, so `pulsar` can return false at once while the message
// stays over the dialog.
void mostrarErrorDialogoLab(QWidget* dialogo, const QString& texto) {
    lanzarSinEsperar(
        dialogo,
        [texto](Dueno<QWidget> yo) -> QCoro::Task<> {
            auto aviso = mostrarMensaje(&yo.objeto(), texto, {.error = true});
            co_await std::move(aviso);
        },
        kEtiquetaDialogosLab);
}

}  // namespace

// ---- Técnicos de la intervención ----

DialogoTecnicosIntervencion::DialogoTecnicosIntervencion(QWidget* contexto, const std::vector<UserModel>& candidatos,
                                                         QSet<QString> seleccion)
    : CapaModal(contexto, {.titulo = QStringLiteral("Técnicos de la intervención"),
                           .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")},
                                       {QStringLiteral("Guardar"), Rol::principal, QStringLiteral("botonGuardar")}},
                           .ancho = anchoParaCuerpo(420),
                           .altoMaximo = 560}),
      _seleccion(std::move(seleccion)),
      _modelo(new QStandardItemModel(this)),
      _lista(new QListView) {
    // Each row shows the name, with the position on a second line when there is one. The user id
    // is stored under `Qt::UserRole` for the change handler.
    for (const UserModel& u : candidatos) {
        auto* fila = new QStandardItem(u.nombre + (u.cargo.isEmpty() ? QString() : u'\n' + u.cargo));
        fila->setData(u.id, Qt::UserRole);
        fila->setCheckable(true);
        fila->setEditable(false);
        // Ids in the initial selection that match no candidate stay in `_seleccion`, because only
        // a row can remove an id.
        fila->setCheckState(_seleccion.contains(u.id) ? Qt::Checked : Qt::Unchecked);
        _modelo->appendRow(fila);
    }
    // Connected only after the rows are built, so their initial check states are not fed back.
    // After that, any check change, by tap or through `alternar`, adds or removes the id.
    connect(_modelo, &QStandardItemModel::itemChanged, this, [this](QStandardItem* fila) {
        const QString id = fila->data(Qt::UserRole).toString();
        if (fila->checkState() == Qt::Checked) _seleccion.insert(id);
        else _seleccion.remove(id);
    });
    _lista->setModel(_modelo);
    _lista->setObjectName(QStringLiteral("listaTecnicos"));
    _lista->setFont(fuente(15));
    _lista->setSpacing(4);
    _lista->setFrameShape(QFrame::NoFrame);
    // One 56-pixel row per candidate, at least one row and at most 420. Three candidates give 168;
    // eight or more give 420.
    _lista->setMinimumHeight(qMin(420, 56 * qMax(1, static_cast<int>(candidatos.size()))));
    QVBoxLayout* columna = nullptr;
    QWidget* cuerpo = nuevoCuerpoDialogoLab(columna);
    // With no candidates, the message is placed above the empty list.
    if (candidatos.empty()) {
        columna->addWidget(etiquetaTexto(QStringLiteral("No hay técnicos activos."), fuente(14), QColor(colores::grisTexto)));
    }
    columna->addWidget(_lista);
    establecerCuerpo(cuerpo);
}

void DialogoTecnicosIntervencion::alternar(int fila) {
    QStandardItem* item = _modelo->item(fila);
    // A row out of range has no item and is ignored. A real row flips its check, and the change
    // reaches `_seleccion` through `itemChanged`.
    if (item) item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// ---- Registrar actualización ----

DialogoRegistroLaboratorio::DialogoRegistroLaboratorio(QWidget* contexto, QString tipo, const std::vector<rtl::Tecnico>& opciones,
                                                       const QString& tecnico, FechaHora fecha, plataforma::SelectorArchivos* selector,
                                                       Guardar guardar)
    : CapaModal(contexto, {.titulo = QStringLiteral("Registrar actualización"),
                           .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")},
                                       {QStringLiteral("Guardar"), Rol::principal, QStringLiteral("botonGuardar")}},
                           .ancho = anchoParaCuerpo(520),
                           .altoMaximo = 700,
                           .enterPulsaPrincipal = false,
                           .aspecto = Aspecto::formulario,
                           .alPulsar = [this](int boton) { return pulsar(boton); }}),
      _tipo(nuevaListaDialogoLab()),
      _tecnico(nuevaListaDialogoLab()),
      _diagnostico(nuevoCampoLineas(QString(), 2)),
      _trabajo(nuevoCampoLineas(QString(), 2)),
      _observaciones(nuevoCampoLineas(QString(), 2)),
      _botonFecha(new QPushButton),
      _botonFotos(nuevoBotonFotosLab()),
      _fecha(fecha),
      _selector(selector),
      _guardar(std::move(guardar)) {
    // Each type's key is stored as item data, and that key is what `datos` returns.
    for (const auto& [clave, etiqueta] : etiquetasTipoActualizacion()) _tipo->addItem(etiqueta, clave);
    // An unknown `tipo` gives -1, which `qMax` turns into the first type.
    _tipo->setCurrentIndex(qMax(0, _tipo->findData(tipo)));
    for (const auto& [id, nombre] : opciones) _tecnico->addItem(nombre, id);
    const int elegido = _tecnico->findData(tecnico);
    // An unknown technician falls back to the first option. With no options the combo stays empty,
    // and `datos` gives an empty id and name.
    _tecnico->setCurrentIndex(elegido >= 0 ? elegido : 0);
    _botonFecha->setFlat(true);
    _botonFecha->setIcon(icono(Icono::calendario));
    _botonFecha->setObjectName(QStringLiteral("botonFecha"));
    // Run here so the date button shows its text from the start. Every later date change also goes
    // through `establecerFecha`.
    establecerFecha(_fecha);
    _tipo->setObjectName(QStringLiteral("campoTipo"));
    _tecnico->setObjectName(QStringLiteral("campoTecnico"));
    _diagnostico->setObjectName(QStringLiteral("campoDiagnostico"));
    _trabajo->setObjectName(QStringLiteral("campoTrabajo"));
    _observaciones->setObjectName(QStringLiteral("campoObservaciones"));
    connect(_botonFecha, &QPushButton::clicked, this, [this] { elegirFechaHora(); });
    connect(_botonFotos, &QPushButton::clicked, this, [this] { tomarFoto(); });

    QVBoxLayout* columna = nullptr;
    QWidget* cuerpo = nuevoCuerpoDialogoLab(columna);
    columna->addWidget(conEtiqueta(QStringLiteral("Tipo de actualización"), _tipo));
    columna->addWidget(conEtiqueta(QStringLiteral("Técnico responsable"), _tecnico));
    columna->addWidget(_botonFecha, 0, Qt::AlignLeft);
    columna->addWidget(conEtiqueta(QStringLiteral("Diagnóstico"), _diagnostico));
    columna->addWidget(conEtiqueta(QStringLiteral("Trabajo realizado"), _trabajo));
    columna->addWidget(conEtiqueta(QStringLiteral("Observaciones"), _observaciones));
    columna->addWidget(_botonFotos, 0, Qt::AlignLeft);
    establecerCuerpo(cuerpo);
}

DatosRegistroLaboratorio DialogoRegistroLaboratorio::datos() const {
    // The technician's name is the combo's current text, so it always belongs to the id taken
    // beside it.
    return {.tipo = _tipo->currentData().toString(),
            .tecnicoId = _tecnico->currentData().toString(),
            .tecnicoNombre = _tecnico->currentText(),
            .diagnostico = _diagnostico->toPlainText().trimmed(),
            .trabajo = _trabajo->toPlainText().trimmed(),
            .observaciones = _observaciones->toPlainText().trimmed(),
            .fecha = _fecha,
            .fotos = _fotos};
}

void DialogoRegistroLaboratorio::establecerFecha(const FechaHora& fecha) {
    _fecha = fecha;
    _botonFecha->setText(QStringLiteral("Fecha y hora: ") + formatoFecha(std::optional(fecha), true));
}

void DialogoRegistroLaboratorio::agregarFoto(Adjunto foto) {
    _fotos.push_back(std::move(foto));
    // The button keeps counting the photos held, one more per call.
    _botonFotos->setText(textoFotosLab(_fotos.size()));
}

void DialogoRegistroLaboratorio::tomarFoto() { tomarFotoDialogoLab(this, _selector); }

void DialogoRegistroLaboratorio::elegirFechaHora() {
    lanzarSinEsperar(
        this,
        [](Dueno<DialogoRegistroLaboratorio> yo) -> QCoro::Task<> {
            // Copied before any await, so both pickers start from the date held when the button
            // was pressed.
            const FechaHora actual = yo->_fecha;
            auto pideDia = elegirFecha(&yo.objeto(), QDate(actual.anio(), actual.mes(), actual.dia()), QDate(2020, 1, 1),
                                       QDate(2100, 1, 1), QStringLiteral("Fecha de la actualización"));
            const std::optional<QDate> dia = co_await std::move(pideDia);
            // A cancelled day leaves the date unchanged. A destroyed dialog ends the task without
            // touching it.
            if (!dia || !yo.vive()) co_return;
            auto pideHora = elegirHora(&yo.objeto(), QTime(actual.hora(), actual.minuto()), QStringLiteral("Hora de la actualización"));
            const std::optional<QTime> hora = co_await std::move(pideHora);
            if (!yo.vive()) co_return;
            // Cancelling the hour still applies the new day with the old hour and minute. For
            // example, 14:30 on the old day becomes 14:30 on the day picked.
            const QTime h = hora.value_or(QTime(actual.hora(), actual.minuto()));
            yo->establecerFecha(FechaHora::local(dia->year(), dia->month(), dia->day(), h.hour(), h.minute()));
        },
        kEtiquetaDialogosLab);
}

bool DialogoRegistroLaboratorio::pulsar(int boton) {
    if (boton != kGuardar) return true;
    // With no save callback there is nothing to refuse, and the dialog accepts.
    const std::optional<QString> error = _guardar ? _guardar(datos()) : std::nullopt;
    if (!error) return true;
    // A refusal text from the callback is shown over the dialog, and false is returned instead of
    // true.
    mostrarErrorDialogoLab(this, *error);
    return false;
}

// ---- Intervención masiva ----

bool operator==(const DatosIntervencionMasiva& a, const DatosIntervencionMasiva& b) {
    // Photos match by name and bytes, in order. The four-iterator `std::equal` makes lists of
    // different lengths unequal.
    const auto mismasFotos = [](const std::vector<Adjunto>& x, const std::vector<Adjunto>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](const Adjunto& f, const Adjunto& g) { return f.nombre() == g.nombre() && f.bytes() == g.bytes(); });
    };
    // Every field counts. Two forms with the same texts but a different date, or the same photos
    // in another order, are unequal.
    return a.tipo == b.tipo && a.diagnostico == b.diagnostico && a.trabajo == b.trabajo && a.observaciones == b.observaciones &&
           a.fecha == b.fecha && mismasFotos(a.fotos, b.fotos);
}

DialogoIntervencionMasiva::DialogoIntervencionMasiva(QWidget* contexto, FechaHora fecha, plataforma::SelectorArchivos* selector,
                                                     const std::optional<DatosIntervencionMasiva>& previos)
    : CapaModal(contexto, {.titulo = QStringLiteral("Intervención masiva de laboratorio"),
                           .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")},
                                       {QStringLiteral("Registrar en seleccionados"), Rol::principal, QStringLiteral("botonRegistrar")}},
                           .ancho = anchoParaCuerpo(520),
                           .altoMaximo = 680,
                           .toqueFueraCancela = false,
                           .enterPulsaPrincipal = false,
                           .aspecto = Aspecto::formulario,
                           .alPulsar = [this](int boton) { return pulsar(boton); }}),
      _tipo(nuevaListaDialogoLab()),
      _diagnostico(nuevoCampoLineas(QString(), 2)),
      _trabajo(nuevoCampoLineas(QString(), 2)),
      _observaciones(nuevoCampoLineas(QString(), 2)),
      _botonFotos(nuevoBotonFotosLab()),
      _fecha(fecha),
      _selector(selector) {
    // Offers only the types from `tiposMasivos`, each labelled, with its key stored as item data.
    for (const QString& t : rtl::tiposMasivos()) _tipo->addItem(tipo_actualizacion::etiqueta(t), t);
    // Preselects the previous type, or `intervencion` for a fresh form. A type not in the list
    // falls back to the first.
    _tipo->setCurrentIndex(qMax(0, _tipo->findData(previos ? previos->tipo : tipo_actualizacion::intervencion)));
    if (previos) {
        _diagnostico->setPlainText(previos->diagnostico);
        _trabajo->setPlainText(previos->trabajo);
        _observaciones->setPlainText(previos->observaciones);
        // Goes through `agregarFoto` so the photo button's count matches the restored photos.
        for (const Adjunto& foto : previos->fotos) agregarFoto(foto);
    }
    _tipo->setObjectName(QStringLiteral("campoTipo"));
    _diagnostico->setObjectName(QStringLiteral("campoDiagnostico"));
    _trabajo->setObjectName(QStringLiteral("campoTrabajo"));
    _observaciones->setObjectName(QStringLiteral("campoObservaciones"));
    connect(_botonFotos, &QPushButton::clicked, this, [this] { tomarFoto(); });

    QVBoxLayout* columna = nullptr;
    QWidget* cuerpo = nuevoCuerpoDialogoLab(columna);
    auto* aviso = etiquetaTexto(QStringLiteral("La información diligenciada se registrará para cada equipo seleccionado."), fuente(14),
                                QColor(colores::grisTextoOscuro));
    aviso->setWordWrap(true);
    columna->addWidget(aviso);
    columna->addWidget(conEtiqueta(QStringLiteral("Tipo de actualización"), _tipo));
    columna->addWidget(conEtiqueta(QStringLiteral("Diagnóstico"), _diagnostico));
    columna->addWidget(conEtiqueta(QStringLiteral("Trabajo realizado"), _trabajo));
    columna->addWidget(conEtiqueta(QStringLiteral("Observaciones"), _observaciones));
    columna->addWidget(_botonFotos, 0, Qt::AlignLeft);
    // The date is only shown as text. This dialog has no control to change it.
    columna->addWidget(etiquetaTexto(QStringLiteral("Fecha: ") + formatoFecha(std::optional(fecha)), fuente(14),
                                     QColor(colores::textoPrincipal)));
    establecerCuerpo(cuerpo);
}

DatosIntervencionMasiva DialogoIntervencionMasiva::datos() const {
    return {.tipo = _tipo->currentData().toString(),
            .diagnostico = _diagnostico->toPlainText().trimmed(),
            .trabajo = _trabajo->toPlainText().trimmed(),
            .observaciones = _observaciones->toPlainText().trimmed(),
            .fecha = _fecha,
            .fotos = _fotos};
}

void DialogoIntervencionMasiva::agregarFoto(Adjunto foto) {
    _fotos.push_back(std::move(foto));
    _botonFotos->setText(textoFotosLab(_fotos.size()));
}

void DialogoIntervencionMasiva::tomarFoto() { tomarFotoDialogoLab(this, _selector); }

bool DialogoIntervencionMasiva::pulsar(int boton) {
    // Any button but "Registrar en seleccionados" closes without checking anything.
    if (boton != kRegistrar) return true;
    const DatosIntervencionMasiva d = datos();
    // `rtl::validarMasivo` checks the type and the three texts. A refusal is shown and false is
    // returned; valid data falls through to true.
    if (const std::optional<QString> error = rtl::validarMasivo(d.tipo, d.diagnostico, d.trabajo, d.observaciones)) {
        mostrarErrorDialogoLab(this, *error);
        return false;
    }
    return true;
}

}  // namespace korvan
