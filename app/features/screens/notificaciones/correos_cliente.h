#pragma once

// The tab "Correos al cliente" of the notifications screen: the server's queue of e-mails sent
// to clients about their equipment, with counters, a state filter, and the resolution of the
// e-mails that failed or need review. Nothing of it is stored locally.

#include "models/user_model.h"
#include "utils/json.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace korvan {

class UserProvider;

class CorreosClienteTab : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kEndpoint = "notificaciones_correo.php";

    explicit CorreosClienteTab(UserProvider& usuarios, QWidget* padre = nullptr);

    // Loads the list for the state filter; a failure keeps the previous list and shows the
    // connection text.
    void cargar();
    // Sets the state filter ("" all, "pendiente", "enviado", "fallido", "revision_requerida")
    // and reloads.
    void establecerFiltro(const QString& estado);
    // Asks how to resolve the e-mail and sends the resolution (see the dialog); only for users
    // who may resolve e-mails and e-mails that failed or need review.
    void resolver(const Json& correo);

    const QString& filtro() const { return _filtro; }
    const std::vector<Json>& correos() const { return _correos; }
    bool cargando() const { return _cargando; }
    const std::optional<QString>& error() const { return _error; }
    ListaResponsiva<Json>* lista() const { return _lista; }
    // Whether the card of the e-mail reacts to a tap for the current user.
    bool sePuedeResolver(const Json& correo) const;

private:
    void _mostrar();
    void _rehacerContadores();

    UserProvider& _usuarios;
    QString _filtro;
    std::vector<Json> _correos;
    bool _cargando = false;
    std::optional<QString> _error;
    // Only the answer of the latest load is kept.
    int _cargaActual = 0;

    QWidget* _contadores;
    QList<QPushButton*> _chips;
    QProgressBar* _progreso;
    QStackedWidget* _cuerpo;
    QWidget* _vacioError;
    QWidget* _vacioLista;
    ListaResponsiva<Json>* _lista;
};

// The lines under the subject of an e-mail card: addressee, event and consecutive, dates and
// attempts, and the last error when there is one.
QStringList lineasCorreo(const Json& correo);
QColor colorEstadoCorreo(const QString& estado);

}  // namespace korvan
