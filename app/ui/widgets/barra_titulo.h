#pragma once

// The title bar at the top of a screen: dark blue #00172C, flat, the title centred in white, a
// back button when the screen has one below it on its navigator, and the screen's actions at
// the end (icon buttons with a tooltip, or text buttons), all in white.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QToolButton;

namespace korvan {

// A busy action (a reload running): its button shows a small turning arc in place of its icon and
// does nothing (the action is off); its tooltip stays. Off again, the action is enabled again.
void establecerOcupada(QAction* accion, bool ocupada);
bool accionOcupada(const QAction* accion);

class BarraTitulo : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAlto = 56;

    // The actions stay owned by the caller (usually the screen); each becomes a button that
    // follows the action's icon, text, tooltip, enabled state, visibility and busy state
    // (`establecerOcupada`). An action with an icon shows the icon, one without shows its text.
    explicit BarraTitulo(const QString& titulo, const QList<QAction*>& acciones = {}, QWidget* padre = nullptr);

    const QString& titulo() const { return _titulo; }
    // The back button is shown while the bar's page has a page below it on its navigator.
    bool conAtras() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void colocar();

    QString _titulo;
    QLabel* _etiqueta;
    QToolButton* _atras;
    QList<QToolButton*> _botones;
};

}  // namespace korvan
