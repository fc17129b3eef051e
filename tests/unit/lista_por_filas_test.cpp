// The list the document holders load by rowid: slices go first, an id stored again leaves its
// earlier place, and taking entries out keeps the others in order whatever rowids are named.

#include "providers/lista_por_filas.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace korvan;

namespace {

struct FilaPrueba {
    std::int64_t fila;
    QString clave;
    QString modelo;
};

QStringList contenido(const ListaPorFilas<QString>& lista) {
    QStringList r;
    for (const QString& m : lista.modelos()) r << m;
    return r;
}

}  // namespace

TEST(ListaPorFilas, LosTramosVanPrimeroYUnIdGuardadoDeNuevoDejaSuLugar) {
    ListaPorFilas<QString> lista;
    lista.anteponer(std::vector<FilaPrueba>{{1, "a", "a1"}, {2, "b", "b1"}, {3, "c", "c1"}});
    EXPECT_EQ(contenido(lista), (QStringList{"c1", "b1", "a1"}));
    EXPECT_EQ(lista.posicionDe(2), std::optional<std::size_t>(1));
    EXPECT_EQ(lista.posicionDe(7), std::nullopt);

    // "a" stored again at rowid 5, "d" new at 4: what the holder does with a slice.
    const std::vector<FilaPrueba> tramo{{4, "d", "d1"}, {5, "a", "a2"}};
    std::vector<std::int64_t> salen;
    for (const FilaPrueba& f : tramo) {
        if (auto fila = lista.olvidar(f.clave)) salen.push_back(*fila);
    }
    EXPECT_EQ(salen, (std::vector<std::int64_t>{1}));
    lista.quitarFilas(salen);
    lista.anteponer(tramo);
    EXPECT_EQ(contenido(lista), (QStringList{"a2", "d1", "c1", "b1"}));
    EXPECT_EQ(lista.olvidar("zz"), std::nullopt);
}

TEST(ListaPorFilas, QuitarFilasYAusentes) {
    struct Caso {
        std::vector<std::int64_t> quitar;
        QStringList queda;
    };
    const std::vector<Caso> casos = {
        {{}, {"e", "d", "c", "b", "a"}},
        {{5, 1}, {"d", "c", "b"}},
        {{1, 5, 3}, {"d", "b"}},
        // a rowid named twice, or one the list does not hold, takes nothing else out
        {{3, 3, 9, 2}, {"e", "d", "a"}},
        {{1, 2, 3, 4, 5}, {}},
    };
    for (const Caso& caso : casos) {
        ListaPorFilas<QString> lista;
        lista.anteponer(std::vector<FilaPrueba>{{1, "a", "a"}, {2, "b", "b"}, {3, "c", "c"}, {4, "d", "d"}, {5, "e", "e"}});
        lista.quitarFilas(caso.quitar);
        EXPECT_EQ(contenido(lista), caso.queda);
        for (qsizetype i = 0; i < caso.queda.size(); ++i) {
            // The rowids stay beside their models.
            EXPECT_EQ(lista[static_cast<std::size_t>(i)], caso.queda[i]);
            EXPECT_EQ(lista.posicionDe(static_cast<std::int64_t>(caso.queda[i].at(0).unicode() - u'a' + 1)),
                      std::optional<std::size_t>(static_cast<std::size_t>(i)));
        }
    }

    ListaPorFilas<QString> lista;
    lista.anteponer(std::vector<FilaPrueba>{{1, "a", "a"}, {2, "b", "b"}, {3, "c", "c"}});
    std::vector<std::int64_t> ausentes = lista.olvidarAusentes(QSet<QString>{"b"});
    std::sort(ausentes.begin(), ausentes.end());
    EXPECT_EQ(ausentes, (std::vector<std::int64_t>{1, 3}));
    lista.quitarFilas(ausentes);
    EXPECT_EQ(contenido(lista), (QStringList{"b"}));
    EXPECT_EQ(lista.olvidar("a"), std::nullopt);
    EXPECT_EQ(lista.olvidar("b"), std::optional<std::int64_t>(2));
}
