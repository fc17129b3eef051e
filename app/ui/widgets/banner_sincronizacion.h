#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

namespace korvan {

// Tells the user about a screen's operations still waiting for the server: rejected ones in
// red, else queued ones or a failed download in orange. Takes no space when there is nothing
// to tell.
class BannerSincronizacion : public QWidget {
    Q_OBJECT
public:
    // Record id and error text of a queued operation that failed, in insertion order.
    using Rechazados = QList<std::pair<QString, QString>>;

    BannerSincronizacion(int pendientes, const Rechazados& rechazados, bool sinConexion, QWidget* padre = nullptr);

    // The text shown; empty when the banner shows nothing.
    const QString& texto() const { return _texto; }
    const QColor& color() const { return _color; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QString _texto;
    QColor _color;
};

}  // namespace korvan
