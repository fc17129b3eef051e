#pragma once

// "Informes de Servicio": the services that require a report (own-only for technicians and
// service supervisors), newest first, each as a card with the stored PDF, the report form and a
// certificate for one of its instruments.

#include "models/servicio_tecnico_model.h"
#include "widgets/lista_responsiva.h"

#include <QByteArray>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QStackedWidget;

namespace korvan {

class ServicioTecnicoProvider;
class UserProvider;

// Pushes the preview page of a service's report PDF: "Informe <consecutive>", offered for saving
// and sharing as "Informe_<consecutive>.pdf" (the page's save cleans the name).
void mostrarPdfInforme(QWidget* desde, QByteArray pdf, const QString& consecutivo);

// "Seleccione el equipo": one entry "Equipo <id>" per id, in order, and "Cancelar"; the id chosen,
// none when cancelled.
QCoro::Task<std::optional<QString>> elegirEquipoCertificado(QWidget* contexto, std::vector<QString> equipos);

class InformesServicioScreen : public QWidget {
    Q_OBJECT
public:
    // What the card's actions reach, replaceable by tests.
    struct Acciones {
        std::function<QCoro::Task<std::optional<QByteArray>>(QString servicioId)> obtenerPdf{};
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, std::vector<QString>)> elegirEquipo{};
        std::function<QCoro::Task<>(QWidget*, ServicioTecnicoModel, QString)> abrirCertificado{};
    };
    explicit InformesServicioScreen(QWidget* padre = nullptr);
    void establecerAcciones(Acciones acciones) { _acciones = std::move(acciones); }

    const std::vector<ServicioTecnicoModel>& servicios() const { return _filas; }
    void dibujar();
    void verPdf(const ServicioTecnicoModel& servicio);
    void abrirInforme(const ServicioTecnicoModel& servicio);
    void generarCertificado(const ServicioTecnicoModel& servicio);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    using Lista = ListaResponsiva<ServicioTecnicoModel>;
    QPointer<ServicioTecnicoProvider> _servicios;
    QPointer<UserProvider> _usuarios;
    Acciones _acciones;
    std::vector<ServicioTecnicoModel> _filas;
    bool _pintada = false;
    Lista* _lista = nullptr;
    QWidget* _vacio = nullptr;
    QStackedWidget* _contenido = nullptr;
};

}  // namespace korvan
