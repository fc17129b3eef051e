/*
 * Lets GoogleTest print QString and QByteArray values as quoted text in its failure messages.
 */
#pragma once

// Readable GoogleTest messages for Qt texts.

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>

inline void PrintTo(const QString& texto, std::ostream* salida) { *salida << '"' << texto.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* salida) { *salida << '"' << bytes.toStdString() << '"'; }
