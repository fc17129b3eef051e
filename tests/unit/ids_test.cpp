/*
 * Checks generated ids: a prefix, the process clock in microseconds and twelve lowercase hex
 * digits that differ within a single microsecond, plus registry ids, which keep increasing when
 * the clock stands still or goes back.
 */
#include "utils/fecha_hora.h"
#include "utils/ids.h"
#include "repositories/id_registro.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

using namespace korvan;

TEST(Ids, TieneLaFormaPrefijoMicrosegundosYDoceHexadecimales) {
    const QRegularExpression forma(QStringLiteral("^eq-[1-9][0-9]{15}-[0-9a-f]{12}$"));
    for (int i = 0; i < 200; ++i) {
        const QString id = Ids::nuevo(QStringLiteral("eq"));
        EXPECT_TRUE(forma.match(id).hasMatch()) << id.toStdString();
    }
    EXPECT_TRUE(Ids::operacion().startsWith(QStringLiteral("op-")));
}

TEST(Ids, UsaElRelojDelProcesoYRellenaConCerosLosBytesPequenos) {
    reloj::fijar([] { return std::int64_t{1700000000123456}; });
    const QString id = Ids::nuevo(QStringLiteral("seg"));
    reloj::restablecer();
    EXPECT_TRUE(id.startsWith(QStringLiteral("seg-1700000000123456-")));
    // Each byte becomes two zero-padded hex digits, so 0x01 gives "01" and 0xff gives "ff".
    EXPECT_EQ(Ids::componer(QStringLiteral("lab"), 5, {0x00, 0x01, 0x0f, 0x10, 0xab, 0xff}),
              QStringLiteral("lab-5-00010f10abff"));
}

TEST(Ids, DosEnElMismoMicrosegundoDifierenEnLaParteAleatoria) {
    reloj::fijar([] { return std::int64_t{1700000000000000}; });
    QSet<QString> vistos;
    for (int i = 0; i < 1000; ++i) vistos.insert(Ids::nuevo(QStringLiteral("ev")));
    reloj::restablecer();
    EXPECT_EQ(vistos.size(), 1000);
}

TEST(Ids, LosIdsDeRegistroNoSeRepitenAunqueElRelojNoAvance) {
    std::int64_t ahora = 1700000000000000;
    reloj::fijar([&] { return ahora; });
    const QString primero = nuevoIdRegistro();
    const QString segundo = nuevoIdRegistro();
    ahora -= 5;  // a clock set back
    const QString tercero = nuevoIdRegistro();
    ahora += 100;
    const QString cuarto = nuevoIdRegistro();
    reloj::restablecer();
    // Each registry id is the larger of the clock and one past the previous id: the repeat gives
    // ...001, the clock set back by five still gives ...002, and at ...095 the clock is ahead
    // again.
    EXPECT_EQ((QStringList{primero, segundo, tercero, cuarto}),
              (QStringList{"1700000000000000", "1700000000000001", "1700000000000002", "1700000000000095"}));
}
