/*
 * Lets the technician record parts of their own stock as damaged on the general report, working
 * only through the screen's shared state. The search field feeds _buscar, which lists the matches
 * and marks those already added; a tap on an unmarked one adds a write-off through agregar.
 * refrescar rebuilds the entries only when a signature of the write-off list changes. Otherwise it
 * just copies each reason into its field, with _refrescando set so the field's own change handler
 * does not write it back. The entry buttons call aumentar, disminuir and eliminar by list index,
 * and a stored write-off is deleted through the provider before it leaves the state.
 */
#include "screens/informes/seccion_danados.h"

#include "informes/reglas_informe.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/informes/partes_informe.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/fecha_hora.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace korvan {

namespace {

// The blue marks a part that can still be added and tints the note's icon; the green marks a part
// already listed or a positive balance.
constexpr QRgb kAzulAgregar = 0x1565C0;
constexpr QRgb kVerdeSaldo = 0x2E7D32;
const QString kEtiquetaDanados = QStringLiteral("REPUESTOS DAÑADOS: ");

}  // namespace

// The card is built top to bottom: heading and help, search field, results list, the heading for
// registered entries, the layout that _reconstruirEntradas fills, and the closing note.
SeccionDanados::SeccionDanados(InformeGeneralScreen& pantalla, RepuestoDadoDeBajaProvider& bajas) : _pantalla(pantalla), _bajas(bajas) {
    setObjectName(QStringLiteral("seccionDanados"));
    QVBoxLayout* columna = columnaEnTarjeta(this);
    columna->addWidget(new TituloSeccion(QStringLiteral("Repuestos dañados de mi inventario"), icono(Icono::cajas)));
    auto* ayuda = etiquetaTexto(QStringLiteral("Busque el repuesto y registre el motivo del daño."), fuente(13), QColor(colores::grisTextoOscuro));
    ayuda->setWordWrap(true);
    columna->addWidget(ayuda);

    _busqueda = campoLinea(QStringLiteral("Buscar repuesto"), QStringLiteral("Buscar repuesto..."));
    _busqueda->addAction(iconoTenido(icono(Icono::buscar), QColor(colores::grisIcono)), QLineEdit::LeadingPosition);
    _busqueda->setClearButtonEnabled(true);
    // Every change of the text re-runs the search, including the one made by the clear button or
    // by agregar.
    connect(_busqueda, &QLineEdit::textChanged, this, &SeccionDanados::_buscar);
    columna->addWidget(_busqueda);

    ListaResponsiva<FilaBusquedaDanado>::Propiedades p;
    p.columnas = {{QStringLiteral("Repuesto"), [](const FilaBusquedaDanado& f) { return f.repuesto.nombre; }},
                  {QStringLiteral("Código"), [](const FilaBusquedaDanado& f) { return f.repuesto.codigo; }}};
    p.clave = [](const FilaBusquedaDanado& f) { return f.repuesto.id.value_or(QString()); };
    p.anchoMinimo = 1e9;
    p.tarjeta = {.alto = 62, .pintar = [](QPainter& pintor, const QRect& caja, const FilaBusquedaDanado& f, const EstadoPintura&) {
                     const QColor tinta(f.agregado ? kVerdeSaldo : kAzulAgregar);
                     // The balance line turns red at zero or below: a balance of 0 or −1 is red,
                     // and 0.5 is green.
                     const QColor saldo(f.saldo > 0 ? kVerdeSaldo : colores::rojoError);
                     pintarInsigniaConLineas(
                         pintor, caja, 34, f.agregado ? QColor(0xE8F5E9) : QColor(0xE3F2FD), tinta,
                         icono(f.agregado ? Icono::exito : Icono::mas), {},
                         {{f.repuesto.nombre, fuente(14, QFont::DemiBold),
                           QColor(f.agregado ? colores::grisTexto : colores::textoPrincipal), 22},
                          {QStringLiteral("Código: ") + f.repuesto.codigo, fuente(12), QColor(colores::grisTextoOscuro), 18},
                          {QStringLiteral("Disponible en mi inventario: ") + reglas_informe::textoCantidad(f.saldo) + u' ' + f.repuesto.unidad,
                           fuente(12, QFont::DemiBold), saldo, 18}});
                 }};
    // A part already listed does nothing when tapped.
    p.alTocar = [this](const FilaBusquedaDanado& f) {
        if (!f.agregado) agregar(f);
    };
    _resultados = new ListaResponsiva<FilaBusquedaDanado>(std::move(p));
    _resultados->setObjectName(QStringLiteral("resultadosDanados"));
    // It stays hidden until a search gives at least one row; _buscar toggles it.
    _resultados->hide();
    mantenerAltoDeFilas(_resultados);
    columna->addWidget(_resultados);

    auto* registrados = new QWidget;
    _registrados = registrados;
    auto* filaTitulo = new QHBoxLayout(registrados);
    filaTitulo->setContentsMargins(0, 6, 0, 0);
    auto* aviso = new QLabel;
    aviso->setPixmap(iconoTenido(icono(Icono::advertencia), QColor(colores::naranjaOscuro)).pixmap(20, 20));
    filaTitulo->addWidget(aviso);
    filaTitulo->addWidget(encabezado(QStringLiteral("Repuestos registrados")), 1);
    registrados->setObjectName(QStringLiteral("repuestosRegistrados"));
    // _reconstruirEntradas shows this heading only while at least one write-off is listed.
    registrados->hide();
    columna->addWidget(registrados);
    _filas = new QVBoxLayout;
    _filas->setSpacing(8);
    columna->addLayout(_filas);

    auto* nota = new QWidget;
    auto* filaNota = new QHBoxLayout(nota);
    filaNota->setContentsMargins(0, 6, 0, 0);
    auto* info = new QLabel;
    info->setPixmap(iconoTenido(icono(Icono::informacion), QColor(kAzulAgregar)).pixmap(20, 20));
    filaNota->addWidget(info, 0, Qt::AlignTop);
    auto* textoNota = etiquetaTexto(QStringLiteral("Los repuestos dañados de su inventario deben entregarse al laboratorio para control."),
                                    fuente(13), QColor(colores::grisTextoOscuro));
    textoNota->setWordWrap(true);
    filaNota->addWidget(textoNota, 1);
    columna->addWidget(nota);
    // Draws whatever write-offs the state already holds.
    refrescar();
}

void SeccionDanados::_buscar() {
    const EstadoInformeGeneral& estado = _pantalla.estado();
    const std::vector<InventarioTecnicoModel>& saldos = estado.inventarioTecnico();
    std::vector<FilaBusquedaDanado> filas;
    // The matches come back by value, so each part can be moved into its row; its id is read
    // before the move.
    for (InventarioModel& r : reglas_informe::buscarDanados(_pantalla.inventario(), saldos, _busqueda->text())) {
        const QString id = r.id.value_or(QString());
        const auto& lista = estado.valores().repuestosDadosDeBaja;
        // A part counts as added when any write-off of the report already points at its inventory
        // id; its card then shows the tick, and a tap does nothing.
        const bool agregado = std::any_of(lista.begin(), lista.end(), [&](const RepuestoDadoDeBajaModel& b) { return b.inventarioId == id; });
        // A part with no balance entry for the technician shows 0.
        filas.push_back({std::move(r), reglas_informe::saldoDe(saldos, id).value_or(0), agregado});
    }
    _resultados->establecerFilas(filas);
    _resultados->setVisible(!filas.empty());
}

void SeccionDanados::agregar(const FilaBusquedaDanado& fila) {
    EstadoInformeGeneral& estado = _pantalla.estado();
    const ServicioTecnicoModel& servicio = estado.servicio();
    // The write-off takes the service's id, its technician and the current time.
    const RepuestoDadoDeBajaModel nueva =
        reglas_informe::nuevaBaja(fila.repuesto, servicio.id.value_or(QString()), servicio.tecnicoId, FechaHora::ahora());
    // The search is cleared only when the state accepts the change, and the clear re-runs _buscar.
    if (estado.modificar([&nueva](ValoresInforme& v) { v.repuestosDadosDeBaja.push_back(nueva); })) _busqueda->clear();
}

void SeccionDanados::aumentar(std::size_t indice) {
    EstadoInformeGeneral& estado = _pantalla.estado();
    if (indice >= estado.valores().repuestosDadosDeBaja.size()) return;
    // aumentarBaja, given the write-off and the technician's stock, gives back either an error
    // text, which the screen shows, or the new quantity, which is stored at the same index.
    const reglas_informe::Aumento aumento =
        reglas_informe::aumentarBaja(estado.valores().repuestosDadosDeBaja[indice], estado.inventarioTecnico());
    if (const auto* error = std::get_if<QString>(&aumento)) {
        _pantalla.mostrarError(*error);
    } else if (const auto* cantidad = std::get_if<double>(&aumento)) {
        estado.modificar([&](ValoresInforme& v) { v.repuestosDadosDeBaja[indice].cantidad = *cantidad; });
    }
}

void SeccionDanados::disminuir(std::size_t indice) {
    _pantalla.estado().modificar([indice](ValoresInforme& v) {
        // The quantity never goes below 1: at 1 a press changes nothing, and the minus button is
        // hidden there anyway.
        if (indice < v.repuestosDadosDeBaja.size() && v.repuestosDadosDeBaja[indice].cantidad > 1) v.repuestosDadosDeBaja[indice].cantidad -= 1;
    });
}

void SeccionDanados::eliminar(std::size_t indice) {
    const auto& lista = _pantalla.estado().valores().repuestosDadosDeBaja;
    if (indice >= lista.size()) return;
    const std::optional<QString> id = lista[indice].id;
    // A write-off without a stored id exists only in the form, so it is dropped from the list by
    // index and nothing is sent.
    if (!id || id->isEmpty()) {
        _pantalla.estado().modificar([indice](ValoresInforme& v) {
            if (indice < v.repuestosDadosDeBaja.size()) v.repuestosDadosDeBaja.erase(v.repuestosDadosDeBaja.begin() + static_cast<std::ptrdiff_t>(indice));
        });
        return;
    }
    // The provider is held through a QPointer, which becomes null if the provider is destroyed
    // before the task runs; the task then throws TareaAbandonada instead of using it.
    const QPointer<RepuestoDadoDeBajaProvider> bajas = &_bajas;
    const QString servicioId = _pantalla.estado().servicio().id.value_or(QString());
    lanzarAccion(
        &_pantalla,
        [bajas, servicioId, guardada = *id](Dueno<InformeGeneralScreen> yo) -> QCoro::Task<> {
            std::exception_ptr error;
            try {
                if (!bajas) throw TareaAbandonada();
                auto borrado = bajas->eliminar(guardada, servicioId);
                co_await mostrada(yo, std::move(borrado));
            } catch (const TareaAbandonada&) {
                // An abandoned task is passed on to lanzarAccion untouched; any other failure is
                // kept for the message below.
                throw;
            } catch (...) {
                error = std::current_exception();
            }
            // The message is awaited outside the catch block, because co_await is not allowed
            // inside a handler; after a failure the write-off stays in the list.
            if (error) {
                auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No se pudo eliminar la baja: ") + textoForma(error), {.error = true});
                co_await std::move(aviso);
                co_return;
            }
            // The entry is removed by its stored id, not by index, because the list may have
            // changed while the deletion was awaited; every entry with that id goes.
            yo->estado().modificar([&guardada](ValoresInforme& v) {
                std::erase_if(v.repuestosDadosDeBaja, [&](const RepuestoDadoDeBajaModel& b) { return b.id == guardada; });
            });
        },
        kEtiquetaDanados);
}

void SeccionDanados::refrescar() {
    const EstadoInformeGeneral& estado = _pantalla.estado();
    // A report that can no longer be edited disables the whole section, search included.
    setEnabled(estado.editable());
    const auto& lista = estado.valores().repuestosDadosDeBaja;
    QString firma;
    for (const RepuestoDadoDeBajaModel& b : lista) {
        // The signature covers id, inventory id, quantity, status and name but not the reason, so
        // typing a reason never rebuilds the entries and the field being typed in survives. A
        // quantity going from 2 to 3 does change it and rebuilds them.
        firma += b.id.value_or(QString()) + u'/' + b.inventarioId + u'/' + QString::number(b.cantidad) + u'/' + b.estado + u'/' + b.nombre + u'\x1f';
    }
    if (firma != _firma) {
        _firma = firma;
        _reconstruirEntradas();
        // A pending search is run again so that its added marks follow the new list.
        if (!_busqueda->text().trimmed().isEmpty()) _buscar();
    }
    // While the flag is set, each reason field's handler returns at once, so copying the state's
    // text into the field does not write it back.
    _refrescando = true;
    for (std::size_t i = 0; i < _entradas.size() && i < lista.size(); ++i) {
        if (auto* motivo = _entradas[i]->findChild<QPlainTextEdit*>()) ponerTexto(motivo, lista[i].motivo);
    }
    _refrescando = false;
}

void SeccionDanados::_reconstruirEntradas() {
    // Old entries go through deleteLater, so an entry whose button click led here is not destroyed
    // while that click is still being handled.
    for (QWidget* w : _entradas) w->deleteLater();
    _entradas.clear();
    const auto& lista = _pantalla.estado().valores().repuestosDadosDeBaja;
    _registrados->setVisible(!lista.empty());
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const RepuestoDadoDeBajaModel& b = lista[i];
        auto* entrada = new QFrame;
        entrada->setObjectName(QStringLiteral("entradaDanado"));
        entrada->setStyleSheet(QStringLiteral("QFrame#entradaDanado { border: 1px solid #E0E0E0; border-radius: 10px; }"));
        auto* columna = new QVBoxLayout(entrada);
        columna->setContentsMargins(10, 8, 10, 8);
        auto* cabeza = new QHBoxLayout;
        auto* imagen = new QLabel;
        imagen->setPixmap(iconoTenido(icono(Icono::cajas), QColor(colores::azulOscuro)).pixmap(22, 22));
        cabeza->addWidget(imagen);
        cabeza->addWidget(etiquetaTexto(b.nombre, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal)), 1);
        auto* quitar = new QToolButton;
        quitar->setIcon(iconoTenido(icono(Icono::papelera), QColor(colores::rojoError)));
        quitar->setToolTip(QStringLiteral("Eliminar"));
        quitar->setAccessibleName(QStringLiteral("Eliminar"));
        quitar->setAutoRaise(true);
        // A write-off with the received status can no longer be removed.
        quitar->setEnabled(b.estado != estado_baja::recibido);
        // The buttons capture their index. The index stays right because any change to the list's
        // order or length changes the signature, which rebuilds every entry.
        connect(quitar, &QToolButton::clicked, this, [this, i] { eliminar(i); });
        cabeza->addWidget(quitar);
        columna->addLayout(cabeza);

        auto* cantidad = new QHBoxLayout;
        cantidad->addWidget(etiquetaTexto(QStringLiteral("Cantidad"), fuente(13), QColor(colores::grisTextoOscuro)));
        cantidad->addStretch(1);
        auto* menos = new QPushButton(QStringLiteral("−"));
        menos->setFlat(true);
        menos->setAccessibleName(QStringLiteral("Disminuir"));
        menos->setFixedSize(34, 34);
        // The minus button is hidden at 1, the floor that disminuir keeps.
        menos->setVisible(b.cantidad > 1);
        connect(menos, &QPushButton::clicked, this, [this, i] { disminuir(i); });
        // The quantity is shown cut to a whole number: 2.7 shows as 2.
        auto* valor = etiquetaTexto(QString::number(static_cast<long long>(std::trunc(b.cantidad))), fuente(15, QFont::Bold),
                                    QColor(colores::textoPrincipal));
        valor->setObjectName(QStringLiteral("cantidadDanado"));
        auto* mas = new QPushButton(QStringLiteral("+"));
        mas->setFlat(true);
        mas->setAccessibleName(QStringLiteral("Aumentar"));
        mas->setFixedSize(34, 34);
        connect(mas, &QPushButton::clicked, this, [this, i] { aumentar(i); });
        cantidad->addWidget(menos);
        cantidad->addWidget(valor);
        cantidad->addWidget(mas);
        columna->addLayout(cantidad);

        QPlainTextEdit* motivo = campoLineas(QStringLiteral("Motivo del daño"), 2, QStringLiteral("Indique el motivo..."));
        // The field is filled before its handler is connected, so this first text is not written
        // back to the state.
        motivo->setPlainText(b.motivo);
        connect(motivo, &QPlainTextEdit::textChanged, this, [this, i, motivo] {
            if (_refrescando) return;
            const QString texto = motivo->toPlainText();
            _pantalla.estado().modificar([&](ValoresInforme& v) {
                if (i < v.repuestosDadosDeBaja.size()) v.repuestosDadosDeBaja[i].motivo = texto;
            });
        });
        columna->addWidget(conEtiqueta(QStringLiteral("Motivo del daño"), motivo));
        _filas->addWidget(entrada);
        _entradas.push_back(entrada);
    }
}

}  // namespace korvan
