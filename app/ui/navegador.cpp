#include "navegador.h"

#include <qcoro/qcorosignal.h>

#include <memory>

namespace korvan {

Navegador::Navegador(QWidget* padre) : QStackedWidget(padre) {}

void Navegador::apilar(QWidget* pagina) {
    setCurrentIndex(addWidget(pagina));
}

namespace {

// Takes a page off the stack at once; it is deleted on the next pass of the event loop.
void retirarPagina(QStackedWidget& pila, QWidget* pagina) {
    pila.removeWidget(pagina);
    pagina->hide();
    pagina->deleteLater();
}

// Emits `listo` once the page it watches is destroyed. The waiting coroutine owns it, so the
// object whose signal it awaits outlives the resumption.
class AvisoRetiroPagina : public QObject {
    Q_OBJECT
signals:
    void listo();
};

}  // namespace

void Navegador::retroceder() {
    if (!puedeRetroceder()) return;
    QWidget* pagina = currentWidget();
    retirarPagina(*this, pagina);
    setCurrentIndex(count() - 1);
}

void Navegador::retrocederPorUsuario() {
    if (!puedeRetroceder()) return;
    if (auto* controlada = dynamic_cast<SalidaControlada*>(currentWidget()); controlada && !controlada->solicitarSalida()) return;
    retroceder();
}

void Navegador::reemplazar(QWidget* pagina) {
    QWidget* anterior = currentWidget();
    apilar(pagina);
    if (anterior) retirarPagina(*this, anterior);
}

void Navegador::reemplazarTodo(QWidget* pagina) {
    apilar(pagina);
    for (int i = count() - 1; i >= 0; --i) {
        if (widget(i) != pagina) retirarPagina(*this, widget(i));
    }
}

QCoro::Task<> Navegador::esperarRetiro(QPointer<QWidget> pagina) {
    if (!pagina) co_return;
    auto aviso = std::make_unique<AvisoRetiroPagina>();
    QObject::connect(pagina, &QObject::destroyed, aviso.get(), &AvisoRetiroPagina::listo);
    auto espera = qCoro(aviso.get(), &AvisoRetiroPagina::listo);
    co_await espera;
}

Navegador* Navegador::de(const QWidget* widget) {
    for (const QWidget* actual = widget; actual; actual = actual->parentWidget()) {
        auto* navegador = qobject_cast<Navegador*>(actual->parentWidget());
        if (navegador && navegador->indexOf(const_cast<QWidget*>(actual)) >= 0) return navegador;
    }
    return nullptr;
}

}  // namespace korvan

#include "navegador.moc"
