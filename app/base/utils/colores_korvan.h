#pragma once

#include <QColor>
#include <QString>

namespace korvan {

class ColoresKorvan {
public:
    ColoresKorvan() = delete;

    // The colour of a state text, by the first group whose substring its lower-case form holds:
    // finished or approved green, sent or in the laboratory blue, pending or requested orange,
    // received or in progress teal, rejected or failed red, anything else blue grey.
    static QColor estado(const QString& estado);
};

}  // namespace korvan
