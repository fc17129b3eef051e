#include "utils/base64.h"

#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>

using namespace korvan;

namespace {

// What Qt's strict decoding gives for the same text (blanks around it removed).
std::optional<QByteArray> segunQt(const QString& texto) {
    const auto r = QByteArray::fromBase64Encoding(texto.trimmed().toLatin1(),
                                                  QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return r.decoded;
}

}  // namespace

// Every length of padding and the shapes that are no Base64 decode as Qt's strict reading does.
TEST(Base64, ComoLaLecturaEstrictaDeQt) {
    const char* casos[] = {"",     "  \n", "TWFu", "TWE=", "TQ==", " TWFu\n", "TWFuTQ==", "TWF",  "TQ",   "T",
                           "TWE",  "T===", "TW=u", "TWFu=", "TW u", "TWF*",   "TWFuñ",    "TQ=A", "-_-_", "TWFu TWFu"};
    for (const char* c : casos) {
        const QString texto = QString::fromUtf8(c);
        EXPECT_EQ(base64::decodificar(texto), segunQt(texto)) << c;
    }
}

TEST(Base64, BytesAlAzarIdaYVuelta) {
    QRandomGenerator azar(7);
    for (int largo = 0; largo < 200; ++largo) {
        QByteArray bytes(largo, Qt::Uninitialized);
        for (char& b : bytes) b = static_cast<char>(azar.bounded(256));
        EXPECT_EQ(base64::decodificar(QString::fromLatin1(bytes.toBase64())), bytes) << largo;
    }
}
