#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace korvan::Ids {

// A new identifier: prefix, "-", microseconds since the epoch, "-", 12 lower-case hexadecimal
// digits from the system's secure random source.
QString nuevo(const QString& prefijo);
// An identifier of a queued operation ("op-...").
QString operacion();

// The text of an identifier from its parts (what `nuevo` joins).
QString componer(const QString& prefijo, std::int64_t microsegundos, const std::array<std::uint8_t, 6>& aleatorios);

}  // namespace korvan::Ids
