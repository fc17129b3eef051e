#pragma once

// Readable failure messages for Qt values in GoogleTest (included in every test program).

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>

inline void PrintTo(const QString& texto, std::ostream* salida) { *salida << '"' << texto.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* salida) { *salida << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const std::optional<QString>& texto, std::ostream* salida) {
    if (texto) {
        PrintTo(*texto, salida);
    } else {
        *salida << "(nada)";
    }
}
