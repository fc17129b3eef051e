#pragma once

#include "screens/certificados/certificados_emitidos_screen.h"

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QStackedWidget;

namespace korvan {

// One option of the certificate menu: the icon on a coloured square, the title above the
// description and a forward arrow, the whole card a button.
class OpcionCertificado : public QAbstractButton {
    Q_OBJECT
public:
    OpcionCertificado(const QString& titulo, const QString& descripcion, const QIcon& icono, QWidget* padre = nullptr);

    const QString& titulo() const { return _titulo; }
    const QString& descripcion() const { return _descripcion; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QRect cajaTexto(int ancho) const;
    QString _titulo;
    QString _descripcion;
    QIcon _icono;
};

// The certificate menu the dashboard's tile opens: "Certificados por trazabilidad" (the
// traceability list) and "Certificación acreditada" (the accredited-calibration requests, for
// users who may see them; for others the card does nothing).
class CertificadosScreen : public QWidget {
    Q_OBJECT
public:
    explicit CertificadosScreen(ContextoCertificados contexto, QWidget* padre = nullptr);

    QList<OpcionCertificado*> opciones() const { return _opciones; }

private:
    OpcionCertificado* _opcionCertificado(const QString& titulo, const QString& descripcion, const QIcon& icono,
                                          std::function<void()> accion);
    void abrirTrazabilidad();
    void abrirAcreditada();

    ContextoCertificados _ctx;
    QList<OpcionCertificado*> _opciones;
};

// The certificates by traceability: for users who may see certificates, the holder's list
// searched by number, consecutive, equipment, company and responsible and filtered by
// technician, each row opening its certificate; otherwise, or without any certificate, the empty
// state.
class CertificadosTrazabilidadScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<reglas_certificados::FilaCertificado>;

    explicit CertificadosTrazabilidadScreen(ContextoCertificados contexto, QWidget* padre = nullptr);

    QLineEdit* busqueda() const { return _busqueda; }
    QComboBox* tecnico() const { return _tecnico; }
    Lista* lista() const { return _lista; }
    bool muestraVacio() const;
    int filasVisibles() const;

private:
    void actualizar();
    void aplicarFiltros();
    bool puedeVer() const;

    ContextoCertificados _ctx;
    reglas_certificados::FilasCertificados _filas;
    QString _consulta;
    QString _tecnicoElegido = reglas_certificados::kTodosLosTecnicos;
    QLineEdit* _busqueda = nullptr;
    QComboBox* _tecnico = nullptr;
    QStackedWidget* _contenido = nullptr;
    Lista* _lista = nullptr;
};

}  // namespace korvan
