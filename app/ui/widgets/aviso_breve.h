#pragma once

// The short notice: one message at the bottom of the window, over the screen, that goes by itself
// after a few seconds. For a quiet confirmation or a small failure that needs no answer.

#include "utils/temporizadores.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

namespace korvan {

// A dark rounded band with the message in white (wrapped when longer than the band allows),
// centred 24 from the bottom edge of its window, at most 560 wide. It never takes the mouse, the
// keys or the focus, and follows the window's size. A new notice in the same window replaces the
// one shown.
class AvisoBreve : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDuracion{4000};

    const QString& texto() const { return _texto; }
    // The notice shown now in the window of `widget`, if any.
    static AvisoBreve* visible(const QWidget* widget);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    friend AvisoBreve* mostrarAvisoBreve(QWidget*, const QString&, FuenteTemporizadores&);
    AvisoBreve(QWidget* ventana, const QString& texto, FuenteTemporizadores& temporizadores);
    void _colocar();

    QString _texto;
    std::unique_ptr<Temporizador> _fin;
};

// Shows `texto` as a short notice in the window of `contexto` for AvisoBreve::kDuracion, timed by
// `temporizadores`. None when `contexto` is in no window.
AvisoBreve* mostrarAvisoBreve(QWidget* contexto, const QString& texto,
                              FuenteTemporizadores& temporizadores = temporizadoresDelSistema());

}  // namespace korvan
