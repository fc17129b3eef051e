#pragma once

#include <QWidget>

#include <chrono>

namespace korvan {

class IconoTenido;
class TextoAjustado;

// The first screen of the frame. While it shows the brand and a turning indicator it runs the
// start-up: a pause (`pausa`: the frame's `EsperasMarco::pausaInicio`, 2 s), the version check
// (an obligatory update replaces it with the update screen; an optional one is shown over it
// first), a probe of the local database, and the silent restore of a remembered session. It then
// gives way to the dashboard (session restored) or the login screen. When the database cannot be
// opened it stays, with the error under a stopped indicator.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(std::chrono::milliseconds pausa, QWidget* padre = nullptr);

    std::chrono::milliseconds pausa() const { return _pausa; }

    // The error shown under the indicator; empty while there is none.
    QString textoError() const;
    // Whether the indicator is turning.
    bool indicadorGirando() const;
    // Stops the indicator and shows `texto` under it, for good.
    void mostrarError(const QString& texto);

protected:
    void showEvent(QShowEvent* evento) override;

private:
    class Indicador;
    const std::chrono::milliseconds _pausa;
    Indicador* _indicador;
    IconoTenido* _iconoError;
    TextoAjustado* _error = nullptr;
    bool _iniciada = false;
};

}  // namespace korvan
