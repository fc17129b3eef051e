#pragma once

// The form controls shared by the login screen, the new-client wizard and the entry forms:
// the labelled and validated text field, the plain outlined text field, the large primary
// button with its busy state, and the company logo.

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPainter;
class QTimer;

namespace korvan {

enum class TipoTeclado { texto, numero, telefono, correo };

// Gives an error text for the current text, or nothing when it is valid.
using Validador = std::function<std::optional<QString>(const QString&)>;

class CustomTextField : public QWidget {
    Q_OBJECT
public:
    struct Propiedades {
        QString label{};
        QIcon icon{};
        // A secret: hidden input with a button that shows and hides it.
        bool isPassword = false;
        TipoTeclado keyboardType = TipoTeclado::texto;
        Validador validator{};
    };

    explicit CustomTextField(Propiedades propiedades, QWidget* padre = nullptr);

    // The text holder the screen reads and writes.
    QLineEdit* controller() const { return _campo; }
    // Whether the text is hidden now; starts as `isPassword`.
    bool ocultarTexto() const { return _ocultarTexto; }
    // Runs the validator: shows its error text under the field (or clears it) and tells
    // whether the field is valid. The error stays until the next validation.
    bool validar();
    // The error text shown now, empty when none.
    QString error() const;

private:
    void alternarOcultar();

    Validador _validator;
    QLineEdit* _campo;
    QLabel* _error;
    QAction* _accionOjo = nullptr;
    bool _ocultarTexto;
};

// The label the form controls carry above them (13 px, semi-bold, dark grey).
QLabel* etiquetaDeCampo(const QString& texto);
// `control` under its label `etiqueta` (also its accessible name), `espacio` apart, in a box of
// their own.
QWidget* conEtiqueta(const QString& etiqueta, QWidget* control, int espacio = 6);

// Validates every CustomTextField inside `formulario` (all of them, so that each shows its
// error) and tells whether all are valid.
bool validarFormulario(QWidget* formulario);

// A one-line outlined text field with a label, a hint and a leading icon; every edit by the
// user calls `onChanged` with the new text. It takes no part in form validation.
class AppTextField : public QWidget {
    Q_OBJECT
public:
    struct Propiedades {
        QString label{};
        QString hint{};
        QIcon icon{};
        std::function<void(const QString&)> onChanged{};
    };

    explicit AppTextField(Propiedades propiedades, QWidget* padre = nullptr);
    QLineEdit* controller() const { return _campo; }

private:
    QLineEdit* _campo;
};

// The large primary button: orange, 60 high, white bold text. While busy it ignores taps and
// shows a progress circle with its busy text ("Iniciando sesión..." unless another is given);
// without an action it ignores taps too. Both look like the enabled button.
class CustomButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Propiedades {
        QString text{};
        std::function<void()> onPressed{};
        bool isLoading = false;
        // Without a width the button is as wide as its space allows.
        std::optional<int> width{};
        // The text shown while busy; "Iniciando sesión..." when none is given.
        std::optional<QString> textoCargando{};
    };

    explicit CustomButton(Propiedades propiedades, QWidget* padre = nullptr);

    void establecerCargando(bool cargando);
    bool cargando() const { return _cargando; }
    // The text drawn now: the button's own, or its busy text while busy.
    QString textoVisible() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    void actualizarEstado();

    std::function<void()> _onPressed;
    bool _cargando = false;
    std::optional<int> _ancho;
    QString _textoCargando;
    QTimer* _giro;
    int _angulo = 0;
};

// The turning arc of the busy controls: three quarters of the circle `circulo`, `grosor` wide with
// round ends, in `color`, starting at `angulo` degrees.
void pintarGiro(QPainter& pintor, const QRectF& circulo, const QColor& color, qreal grosor, int angulo);

// While on, `boton` shows a small turning arc in `color` in place of its icon (the same whether the
// button is enabled or not); its own icon comes back when it stops.
class GiroEnBoton : public QObject {
    Q_OBJECT
public:
    GiroEnBoton(QAbstractButton* boton, const QColor& color);

    void activar(bool activo);
    bool activo() const { return _activo; }

private:
    void dibujar();

    QAbstractButton* _boton;
    QColor _color;
    QIcon _iconoPropio;
    QTimer* _giro;
    int _angulo = 0;
    bool _activo = false;
};

// The company logo, as high as `height` and scaled to fit without cropping or distortion.
class AppLogo : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAltoPredeterminado = 140;

    explicit AppLogo(int height = kAltoPredeterminado, QWidget* padre = nullptr);

    // Where the image is drawn at the widget's current size.
    QRectF rectImagen() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(1, 1); }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QPixmap _imagen;
    int _alto;
};

}  // namespace korvan
