/*
 * Tests a generic table that shows its rows as a grid with a heading row when at least 760 px
 * wide, and as stacked cards when narrower, switching forms on resize. crearTabla builds one over
 * three equipment rows with three columns, an optional "Ver" button per row and an optional tap
 * callback. mostrarConAncho sizes and shows the table, then flushes events so a form is chosen
 * before anything is checked. The helpers find headings by the object name "encabezadoTabla" and
 * cards as direct children of "formaTarjetas". The tests cover the threshold, card content and
 * order, the card heading font, the empty and action-less cases, and tap routing.
 */
#include "run_sync.h"
#include "widgets/comunes.h"
#include "widgets/tabla_responsiva.h"
#include "widgets/tarjeta.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace korvan {
namespace {

using pruebas::procesarEventos;

struct Equipo {
    QString serial;
    QString cliente;
    QString estado;
};

using Tabla = TablaResponsiva<Equipo>;

// Rows shared by every test; cells and cards are located by matching these exact texts.
const QList<Equipo> kFilas{
    {QStringLiteral("SN-001"), QStringLiteral("Básculas Ñandú"), QStringLiteral("en_proceso")},
    {QStringLiteral("SN-002"), QStringLiteral("Clínica Óptima"), QStringLiteral("Finalizado")},
    {QStringLiteral("SN-003"), QStringLiteral("Café Tostado"), QStringLiteral("pendiente")},
};

// The defaults give all three rows, no actions and no tap callback; tests override single fields
// with designated initializers.
struct Opciones {
    QList<Equipo> filas = kFilas;
    bool conAcciones = false;
    std::function<void(const Equipo&)> alTocar{};
};

// Each column pairs a title with a factory that builds a new widget for each row. Setting acciones
// adds a fourth "Acciones" heading and one button per row. The table is returned without a parent.
std::unique_ptr<Tabla> crearTabla(const Opciones& opciones) {
    Tabla::Propiedades p;
    p.filas = opciones.filas;
    p.columnas = {
        {QStringLiteral("Serial"), [](const Equipo& e) { return celdaTexto(e.serial); }},
        {QStringLiteral("Cliente"), [](const Equipo& e) { return celdaTexto(e.cliente); }},
        {QStringLiteral("Estado"), [](const Equipo& e) -> QWidget* { return new EstadoChip(e.estado); }},
    };
    if (opciones.conAcciones) {
        p.acciones = [](const Equipo& e) {
            auto* ver = new QPushButton(QStringLiteral("Ver ") + e.serial);
            ver->setFlat(true);
            return QList<QWidget*>{ver};
        };
    }
    p.alTocar = opciones.alTocar;
    return std::make_unique<Tabla>(p);
}

// The height is fixed at 500, so only the width decides the form.
void mostrarConAncho(QWidget& widget, int ancho) {
    widget.resize(ancho, 500);
    widget.show();
    procesarEventos();
}

QStringList encabezados(const QWidget& tabla) {
    QStringList titulos;
    for (const QLabel* etiqueta : tabla.findChildren<QLabel*>(QStringLiteral("encabezadoTabla"))) {
        titulos << etiqueta->text();
    }
    return titulos;
}

// Counting only direct children keeps any Tarjeta nested inside a card out of the list. The result
// is empty when no card stack exists, as in the table form.
QList<Tarjeta*> tarjetasDeFilas(const QWidget& tabla) {
    const QWidget* pila = tabla.findChild<QWidget*>(QStringLiteral("formaTarjetas"));
    return pila ? pila->findChildren<Tarjeta*>(Qt::FindDirectChildrenOnly) : QList<Tarjeta*>{};
}

TEST(TablaResponsiva, TablaDesde760YTarjetasDebajo) {
    auto tabla = crearTabla({.conAcciones = true});
    mostrarConAncho(*tabla, 800);
    EXPECT_EQ(tabla->forma(), TablaResponsivaBase::Forma::tabla);
    EXPECT_NE(tabla->findChild<QWidget*>(QStringLiteral("formaTabla")), nullptr);
    EXPECT_EQ(tabla->findChild<QWidget*>(QStringLiteral("formaTarjetas")), nullptr);
    EXPECT_EQ(encabezados(*tabla),
              (QStringList{QStringLiteral("Serial"), QStringLiteral("Cliente"), QStringLiteral("Estado"),
                           QStringLiteral("Acciones")}));
    EXPECT_EQ(tabla->findChildren<QPushButton*>().size(), kFilas.size());

    // At 700 px the grid widget is removed and the card stack built, so no heading labels remain.
    tabla->resize(700, 500);
    procesarEventos();
    EXPECT_EQ(tabla->forma(), TablaResponsivaBase::Forma::tarjetas);
    EXPECT_EQ(tabla->findChild<QWidget*>(QStringLiteral("formaTabla")), nullptr);
    EXPECT_TRUE(encabezados(*tabla).isEmpty());
    const QList<Tarjeta*> tarjetas = tarjetasDeFilas(*tabla);
    ASSERT_EQ(tarjetas.size(), kFilas.size());
    // Cards in row order, each with its own cells and actions.
    for (qsizetype i = 0; i < tarjetas.size(); ++i) {
        QStringList textos;
        for (const QLabel* etiqueta : tarjetas[i]->findChildren<QLabel*>()) textos << etiqueta->text();
        EXPECT_TRUE(textos.contains(kFilas[i].serial)) << i;
        EXPECT_TRUE(textos.contains(kFilas[i].cliente)) << i;
        // In a card the first column's value is the card heading, shown without its title, while
        // the other columns appear beside their titles.
        EXPECT_TRUE(textos.contains(QStringLiteral("Cliente"))) << "column title beside the cell";
        EXPECT_FALSE(textos.contains(QStringLiteral("Serial"))) << "the heading column shows no title";
        EXPECT_EQ(tarjetas[i]->findChild<QPushButton*>()->text(), QStringLiteral("Ver ") + kFilas[i].serial);
        if (i > 0) {
            // Strictly increasing y confirms that cards stack vertically in row order.
            EXPECT_GT(tarjetas[i]->y(), tarjetas[i - 1]->y());
        }
    }

    tabla->resize(800, 500);
    procesarEventos();
    EXPECT_EQ(tabla->forma(), TablaResponsivaBase::Forma::tabla);
}

TEST(TablaResponsiva, UmbralExacto) {
    // 760 is the inclusive lower bound for the table form, so 759 already gives cards.
    const std::pair<int, TablaResponsivaBase::Forma> casos[] = {
        {760, TablaResponsivaBase::Forma::tabla},
        {759, TablaResponsivaBase::Forma::tarjetas},
        {1400, TablaResponsivaBase::Forma::tabla},
        {320, TablaResponsivaBase::Forma::tarjetas},
    };
    for (const auto& [ancho, forma] : casos) {
        auto tabla = crearTabla({});
        mostrarConAncho(*tabla, ancho);
        EXPECT_EQ(tabla->forma(), forma) << ancho;
    }
}

TEST(TablaResponsiva, EncabezadoDeTarjetaEnNegrita15) {
    auto tabla = crearTabla({});
    mostrarConAncho(*tabla, 600);
    const QList<Tarjeta*> tarjetas = tarjetasDeFilas(*tabla);
    ASSERT_FALSE(tarjetas.isEmpty());
    const QLabel* encabezado = nullptr;
    for (const QLabel* etiqueta : tarjetas.first()->findChildren<QLabel*>()) {
        if (etiqueta->text() == kFilas.first().serial) encabezado = etiqueta;
    }
    ASSERT_NE(encabezado, nullptr);
    EXPECT_TRUE(encabezado->font().bold());
    EXPECT_EQ(encabezado->font().pixelSize(), 15);
}

TEST(TablaResponsiva, SinAccionesNiFilas) {
    auto sinAcciones = crearTabla({});
    mostrarConAncho(*sinAcciones, 800);
    EXPECT_FALSE(encabezados(*sinAcciones).contains(QStringLiteral("Acciones")));
    sinAcciones->resize(700, 500);
    procesarEventos();
    // With no actions, the card form draws no horizontal divider line.
    for (const QFrame* marco : sinAcciones->findChildren<QFrame*>()) {
        EXPECT_NE(marco->frameShape(), QFrame::HLine) << "no divider without actions";
    }

    // With no rows, the grid still shows its 4 headings, including Acciones, while the card form
    // builds no cards and asks for no height.
    auto vacia = crearTabla({.filas = {}, .conAcciones = true});
    mostrarConAncho(*vacia, 800);
    EXPECT_EQ(encabezados(*vacia).size(), 4) << "only the heading row";
    EXPECT_TRUE(vacia->findChildren<QPushButton*>().isEmpty());
    vacia->resize(700, 500);
    procesarEventos();
    EXPECT_TRUE(tarjetasDeFilas(*vacia).isEmpty());
    EXPECT_LE(vacia->sizeHint().height(), 0);
}

TEST(TablaResponsiva, TocarFilaOTarjetaLlamaAlTocarConLaFila) {
    QStringList tocadas;
    auto tabla = crearTabla({.alTocar = [&tocadas](const Equipo& e) { tocadas << e.serial; }});
    mostrarConAncho(*tabla, 800);
    // A click on the second row's client cell is a tap on that row.
    QLabel* celda = nullptr;
    for (QLabel* etiqueta : tabla->findChildren<QLabel*>()) {
        if (etiqueta->text() == kFilas[1].cliente) celda = etiqueta;
    }
    ASSERT_NE(celda, nullptr);
    // The click lands 2 px from the left edge at mid-height of the second row's client cell. It
    // must report that row's serial.
    QTest::mouseClick(celda, Qt::LeftButton, {}, QPoint(2, celda->height() / 2));
    procesarEventos();
    EXPECT_EQ(tocadas, QStringList{kFilas[1].serial});
    // A click on the heading row is no tap.
    QLabel* titulo = tabla->findChild<QLabel*>(QStringLiteral("encabezadoTabla"));
    QTest::mouseClick(titulo, Qt::LeftButton, {}, QPoint(2, titulo->height() / 2));
    procesarEventos();
    EXPECT_EQ(tocadas.size(), 1);

    tabla->resize(700, 500);
    procesarEventos();
    const QList<Tarjeta*> tarjetas = tarjetasDeFilas(*tabla);
    ASSERT_EQ(tarjetas.size(), 3);
    // Clicking the centre of the third card's box reports the third row.
    QTest::mouseClick(tarjetas[2], Qt::LeftButton, {}, tarjetas[2]->caja().center().toPoint());
    procesarEventos();
    EXPECT_EQ(tocadas, (QStringList{kFilas[1].serial, kFilas[2].serial}));
}

TEST(TablaResponsiva, SinAlTocarLasFilasNoReaccionan) {
    auto tabla = crearTabla({});
    mostrarConAncho(*tabla, 700);
    const QList<Tarjeta*> tarjetas = tarjetasDeFilas(*tabla);
    ASSERT_FALSE(tarjetas.isEmpty());
    // Without alTocar, cards keep the default cursor. The click below has no callback to reach,
    // and the test asserts nothing after it.
    EXPECT_NE(tarjetas.first()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(tarjetas.first(), Qt::LeftButton, {}, tarjetas.first()->caja().center().toPoint());
    procesarEventos();
}

}  // namespace
}  // namespace korvan
