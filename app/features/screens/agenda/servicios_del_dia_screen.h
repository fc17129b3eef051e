#pragma once

#include "models/servicio_tecnico_model.h"
#include "screens/agenda/contexto_agenda.h"
#include "widgets/lista_responsiva.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QStackedWidget;

namespace korvan {

// A card of the day list: the service with the names it shows.
struct FilaServicioDia {
    ServicioTecnicoModel servicio;
    QString empresa;  // the company's name, or "Empresa no encontrada"
    QString tecnico;  // the technician's name, or his id

    bool operator==(const FilaServicioDia&) const = default;
};

// The technical services of one day ("Servicios del día"), by their time: a header with the day
// and the count, one card per service (time, company, service type, technician, priority and the
// state's pill) that opens the service's detail, or the empty state. The title bar's refresh
// reloads the services and then the companies. It follows every change of the services, the
// companies and the signed-in user.
class ServiciosDelDiaScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<FilaServicioDia>;
    inline static const QString kEmpresaNoEncontrada = QStringLiteral("Empresa no encontrada");

    ServiciosDelDiaScreen(ContextoAgenda contexto, QDate fecha, QWidget* padre = nullptr);

    QDate fecha() const { return _fecha; }
    Lista* lista() const { return _lista; }
    QLabel* titulo() const { return _titulo; }
    QLabel* resumen() const { return _resumen; }
    // Whether the empty state is shown in place of the list.
    bool vacia() const;
    QAction* accionActualizar() const { return _actualizar; }

    // As a tap on a service's card: selects it and opens its detail.
    void abrirServicio(const ServicioTecnicoModel& servicio);
    // The refresh: the services, then the companies, then the page again.
    void actualizar();

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    void dibujar();

    ContextoAgenda _contexto;
    QDate _fecha;
    QPointer<ServicioTecnicoProvider> _servicios;
    QPointer<UserProvider> _usuarios;
    QPointer<EmpresaProvider> _empresas;
    bool _pintada = false;

    QAction* _actualizar;
    QLabel* _titulo;
    QLabel* _resumen;
    QStackedWidget* _contenido;
    Lista* _lista;
    QWidget* _vacio;
};

}  // namespace korvan
