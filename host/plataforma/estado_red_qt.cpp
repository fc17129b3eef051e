/*
 * Reports reachability through QNetworkInformation and re-emits its changes as cambio(bool); every
 * state except Disconnected counts as reachable.
 */
#include "estado_red_qt.h"

#include <QNetworkInformation>

namespace korvan::anfitrion {

namespace {
bool alcanzable(QNetworkInformation::Reachability r) {
    return r != QNetworkInformation::Reachability::Disconnected;
}
}  // namespace

EstadoRedQt::EstadoRedQt() {
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability r) { Q_EMIT cambio(alcanzable(r)); });
    }
}

bool EstadoRedQt::hayRed() const {
    auto* info = QNetworkInformation::instance();
    // With no backend loaded the instance is null and the machine counts as online; cambio is then
    // never emitted.
    return info == nullptr || alcanzable(info->reachability());
}

}  // namespace korvan::anfitrion
