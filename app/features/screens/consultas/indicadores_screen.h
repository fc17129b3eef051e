#pragma once

// The key-indicator screen ("Indicadores", "Tablero ejecutivo" for management): for a period and,
// for most roles, one client company and one technician, the figures and charts the server works
// out for the signed-in user, or the last answer cached for the same parameters (with the offline
// banner). The sections an answer holds are shown in a fixed order, whatever the answer's order.

#include "models/user_model.h"
#include "services/consultas_service.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>

class QAction;
class QComboBox;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace korvan {

class BarraTitulo;
class ConsultasProvider;
class EmpresaProvider;
class UserProvider;

// Two charts in equal halves 12 apart from `kAnchoLadoALado` of width on, else one above the
// other 12 apart.
class ParIndicadores : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnchoLadoALado = 760;
    ParIndicadores(QWidget* primero, QWidget* segundo, QWidget* padre = nullptr);
};

class IndicadoresScreen : public QWidget {
    Q_OBJECT
public:
    // The holders must outlive the screen.
    IndicadoresScreen(ConsultasProvider& consultas, UserProvider& usuarios, EmpresaProvider& empresas, QWidget* padre = nullptr);

    const QDateTime& desde() const { return _desde; }
    const QDateTime& hasta() const { return _hasta; }
    const std::optional<ResultadoConsulta>& resultado() const { return _resultado; }
    // The titles of the sections shown, in order.
    const QStringList& secciones() const { return _secciones; }
    QComboBox* listaEmpresas() const { return _empresasLista; }
    QComboBox* listaTecnicos() const { return _tecnicosLista; }
    QPushButton* botonPeriodo() const { return _periodoBoton; }
    QPushButton* chip(const QString& tipo) const;
    QProgressBar* barraCarga() const { return _barra; }

    // A period chip ("mes", "trimestre", "anio"): the period up to now, then a reload.
    void elegirPeriodo(const QString& tipo);
    // A confirmed date range, then a reload.
    void establecerRango(QDate desde, QDate hasta);
    // A company or technician choice (the empty text: all), then a reload.
    void elegirEmpresa(const QString& id);
    void elegirTecnico(const QString& id);
    // One load with the period and filters in force; an answer that arrives after a later load
    // was started is dropped.
    void cargar();
    // The parameters of a load, in the order they are sent.
    ParametrosApi parametros() const;

    // The title bar's title and the header's first line for the signed-in user's role.
    static QString tituloPara(const std::optional<UserRole>& rol);
    static QString lineaEncabezadoPara(const std::optional<UserRole>& rol);
    // Whether the role gets the company and technician lists (also when nobody is signed in).
    static bool conFiltros(const std::optional<UserRole>& rol);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Flujos;
    std::optional<UserRole> rolActual() const;
    void alCambiarConsultas();
    void actualizarTitulo();
    void reconstruir();
    QWidget* encabezado();
    QWidget* barraFiltros();
    void agregarSecciones(QVBoxLayout* columna);
    void elegirRango();

    QPointer<ConsultasProvider> _consultas;
    QPointer<UserProvider> _usuarios;
    QPointer<EmpresaProvider> _empresas;
    bool _pintada = false;
    QDateTime _desde;
    QDateTime _hasta;
    QString _empresaId;
    QString _tecnicoId;
    std::optional<ResultadoConsulta> _resultado;
    // The number of the last load started; only its answer is kept.
    std::uint64_t _secuencia = 0;
    std::optional<QString> _errorMostrado;
    QStringList _secciones;

    BarraTitulo* _barraTitulo = nullptr;
    QAction* _recargar = nullptr;
    QProgressBar* _barra;
    QVBoxLayout* _columna = nullptr;
    QWidget* _contenido = nullptr;
    QComboBox* _empresasLista = nullptr;
    QComboBox* _tecnicosLista = nullptr;
    QPushButton* _periodoBoton = nullptr;
    QList<QPair<QString, QPushButton*>> _chips;
};

}  // namespace korvan
