#pragma once

// The house look of text fields and table headers as a test reads it from the drawn pixels, and
// the application's theme applied for the length of a test.

#include "theme.h"
#include "widgets/controles.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace korvan::pruebas {

// The application's theme while it lives (the test programs run without it); then the style,
// palette, font and style sheet that were in place come back.
class TemaDeLaCasa {
public:
    TemaDeLaCasa()
        : _estilo(QApplication::style()->name()), _paleta(QApplication::palette()), _fuente(QApplication::font()),
          _hoja(qApp->styleSheet()) {
        AppTheme::aplicar();
    }
    ~TemaDeLaCasa() {
        qApp->setStyleSheet(_hoja);
        QApplication::setPalette(_paleta);
        QApplication::setFont(_fuente);
        if (QStyle* estilo = QStyleFactory::create(_estilo)) QApplication::setStyle(estilo);
    }
    TemaDeLaCasa(const TemaDeLaCasa&) = delete;
    TemaDeLaCasa& operator=(const TemaDeLaCasa&) = delete;

private:
    QString _estilo;
    QPalette _paleta;
    QFont _fuente;
    QString _hoja;
};

// The frame of a field as drawn: the colour of its outline halfway down its left side and of its
// inside just next to it.
struct ContornoCampo {
    std::string contorno;
    std::string interior;
    bool operator==(const ContornoCampo&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const ContornoCampo& c) {
        return os << "{contorno " << c.contorno << ", interior " << c.interior << "}";
    }
};

// The form's text field of the screens that already had the house look, as it is drawn
// unfocused: its outline and its height.
struct CampoDeLaCasa {
    ContornoCampo contorno;
    int alto = 0;
};

inline ContornoCampo contornoDe(QWidget* campo);

inline CampoDeLaCasa campoDeLaCasa() {
    AppTextField propio({});
    QLineEdit* campo = propio.controller();
    campo->resize(240, campo->sizeHint().height());
    return {contornoDe(campo), campo->height()};
}

// Takes the keyboard focus from whatever widget has it, so that every field shows its resting look.
inline void quitarFoco() {
    if (QWidget* enfocado = QApplication::focusWidget()) enfocado->clearFocus();
}

inline ContornoCampo contornoDe(QWidget* campo) {
    const QImage imagen = campo->grab().toImage();
    const int medio = imagen.height() / 2;
    return {imagen.pixelColor(0, medio).name().toStdString(), imagen.pixelColor(3, medio).name().toStdString()};
}

// The first column, from the left, in which `imagen` differs from `fondo` between rows `desde` and
// `hasta`; none when it never does.
inline std::optional<int> primeraTinta(const QImage& imagen, QRgb fondo, int desde, int hasta, int izquierda = 0) {
    for (int x = izquierda; x < imagen.width(); ++x) {
        for (int y = qMax(0, desde); y < qMin(imagen.height(), hasta); ++y) {
            if (imagen.pixel(x, y) != fondo) return x;
        }
    }
    return std::nullopt;
}

// A table header as drawn: its height, the fill of its first section and how far into that
// section its title starts.
struct AspectoEncabezado {
    int alto = 0;
    std::string fondo;
    int sangria = -1;
    friend std::ostream& operator<<(std::ostream& os, const AspectoEncabezado& a) {
        return os << "{alto " << a.alto << ", fondo " << a.fondo << ", sangria " << a.sangria << "}";
    }
};

inline AspectoEncabezado aspectoDe(QHeaderView* encabezado) {
    const QImage imagen = encabezado->grab().toImage();
    const int inicio = encabezado->sectionViewportPosition(0);
    const QRgb fondo = imagen.pixel(inicio + 2, 2);
    const std::optional<int> tinta = primeraTinta(imagen, fondo, 2, imagen.height() - 3, inicio + 1);
    return {encabezado->height(), QColor(fondo).name().toStdString(), tinta ? *tinta - inicio : -1};
}

// The headers of the house's tables: 40 high, a light tint of the dark blue, the title 10 in from
// the section's edge (its first letter's own margin aside).
inline void esperarEncabezadoDeLaCasa(QHeaderView* encabezado, const char* donde) {
    const AspectoEncabezado a = aspectoDe(encabezado);
    EXPECT_EQ(a.alto, 40) << donde << " " << a;
    EXPECT_EQ(a.fondo, "#f3f5f8") << donde << " " << a;
    EXPECT_GE(a.sangria, 10) << donde << " " << a;
    EXPECT_LE(a.sangria, 12) << donde << " " << a;
}

}  // namespace korvan::pruebas
