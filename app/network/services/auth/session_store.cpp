#include "services/auth/session_store.h"

#include "utils/texto.h"

#include <QStringList>

namespace korvan {

namespace {

const QString kClaveCuenta = QStringLiteral("korvan.sesion.n");

QString claveFragmento(int i) { return QStringLiteral("korvan.sesion.") + QString::number(i); }

std::optional<FechaHora> fechaDe(const Json& objeto, const char* clave) {
    const Json* valor = json::miembro(objeto, clave);
    if (!valor || !valor->is_string()) return std::nullopt;
    const auto fecha = FechaHora::parsear(json::qs(valor->get_ref<const std::string&>()));
    if (!fecha) return std::nullopt;
    return fecha->aUtc();
}

std::optional<int> cuentaDe(const std::optional<QString>& texto) {
    bool ok = false;
    const int n = texto.value_or(QString()).toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QStringList fragmentar(const QString& texto, qsizetype tamano) {
    QStringList fragmentos;
    QStringView resto(texto);
    while (!resto.isEmpty()) {
        fragmentos.append(texto::prefijoSinPartir(resto, tamano));
        resto = resto.mid(fragmentos.last().size());
    }
    return fragmentos;
}

}  // namespace

MapaPermisos permisosDesdeJson(const Json& valor) {
    MapaPermisos permisos;
    if (!valor.is_object()) return permisos;
    for (const auto& [clave, v] : valor.items()) permisos.insert(json::qs(clave), json::textoForma(v));
    return permisos;
}

StoredSession StoredSession::copyWith(FechaHora expira, MapaPermisos nuevosPermisos, FechaHora validacion,
                                      Json nuevoUsuario) const {
    return StoredSession{token, expira, validacion, std::move(nuevoUsuario), std::move(nuevosPermisos)};
}

Json StoredSession::toJson() const {
    Json permisosJson = Json::object();
    for (auto it = permisos.cbegin(); it != permisos.cend(); ++it) permisosJson[json::utf8(it.key())] = json::utf8(it.value());
    Json j = Json::object();
    j["token"] = json::utf8(token);
    j["expira_en"] = json::utf8(expiraEn.aUtc().aIso8601());
    j["ultima_validacion"] = json::utf8(ultimaValidacion.aUtc().aIso8601());
    j["usuario"] = usuario;
    j["permisos"] = std::move(permisosJson);
    return j;
}

std::optional<StoredSession> StoredSession::fromJson(const Json& valor) {
    if (!valor.is_object()) return std::nullopt;
    const Json* token = json::miembro(valor, "token");
    if (!token || !token->is_string() || token->get_ref<const std::string&>().empty()) return std::nullopt;
    const auto expira = fechaDe(valor, "expira_en");
    const auto validacion = fechaDe(valor, "ultima_validacion");
    const Json* usuario = json::miembro(valor, "usuario");
    const Json* permisos = json::miembro(valor, "permisos");
    if (!expira || !validacion || !usuario || !usuario->is_object() || !permisos || !permisos->is_object()) {
        return std::nullopt;
    }
    return StoredSession{json::qs(token->get_ref<const std::string&>()), *expira, *validacion, *usuario,
                         permisosDesdeJson(*permisos)};
}

SecureSessionStore::SecureSessionStore(std::shared_ptr<plataforma::AlmacenSeguro> almacen, qsizetype tamanoFragmento)
    : _almacen(std::move(almacen)), _tamanoFragmento(tamanoFragmento) {}

QCoro::Task<std::optional<StoredSession>> SecureSessionStore::leer() {
    try {
        auto lecturaCuenta = _almacen->leer(kClaveCuenta);
        const auto cuenta = cuentaDe(co_await std::move(lecturaCuenta));
        if (!cuenta || *cuenta < 1 || *cuenta > kMaximoFragmentos) co_return std::nullopt;
        QString texto;
        for (int i = 0; i < *cuenta; ++i) {
            auto lectura = _almacen->leer(claveFragmento(i));
            const std::optional<QString> fragmento = co_await std::move(lectura);
            if (!fragmento) co_return std::nullopt;
            texto += *fragmento;
        }
        const auto valor = json::parsear(texto);
        if (!valor) co_return std::nullopt;
        co_return StoredSession::fromJson(*valor);
    } catch (...) {
        // An unreadable store reads as no session.
        co_return std::nullopt;
    }
}

QCoro::Task<> SecureSessionStore::guardar(StoredSession sesion) {
    const QStringList fragmentos = fragmentar(json::texto(sesion.toJson()), _tamanoFragmento);
    if (fragmentos.size() > kMaximoFragmentos) {
        throw plataforma::ErrorAlmacenSeguro("La sesión es demasiado grande para guardarla en el almacén seguro.");
    }
    auto borrado = borrar();
    co_await std::move(borrado);
    for (int i = 0; i < fragmentos.size(); ++i) {
        auto escritura = _almacen->escribir(claveFragmento(i), fragmentos.at(i));
        co_await std::move(escritura);
    }
    auto escrituraCuenta = _almacen->escribir(kClaveCuenta, QString::number(fragmentos.size()));
    co_await std::move(escrituraCuenta);
}

QCoro::Task<> SecureSessionStore::borrar() {
    auto lecturaCuenta = _almacen->leer(kClaveCuenta);
    const int cuenta = cuentaDe(co_await std::move(lecturaCuenta)).value_or(0);
    // A chunk or count that is already gone (a delete cut off by the end of the process) counts
    // as deleted.
    for (int i = 0; i < std::min(cuenta, kMaximoFragmentos); ++i) {
        auto borrado = plataforma::borrarClave(_almacen, claveFragmento(i));
        co_await std::move(borrado);
    }
    auto borradoCuenta = plataforma::borrarClave(_almacen, kClaveCuenta);
    co_await std::move(borradoCuenta);
}

}  // namespace korvan
