/*
 * Converts a stored session to and from JSON and keeps it in the secure key store as numbered
 * chunks under a count key, in two sets of keys: the main set and a copy. A count written here
 * follows all its chunks, and chunks are deleted from the highest down, so leftovers stay a run
 * that probing upward finds. A save writes the copy, then the main set, then drops the copy's
 * count, and reads prefer a copy that reads whole, so while the main set is being written over a
 * read gets the copy instead. leer, guardar and borrar each take a turn from `_turnos` before
 * touching the store.
 */
#include "services/auth/session_store.h"

#include "utils/texto.h"

#include <QStringList>

#include <algorithm>

namespace korvan {

namespace {


// Nothing when the member is missing, is not a string or does not parse; otherwise the date
// converted to UTC.
std::optional<FechaHora> fechaDe(const Json& objeto, const char* clave) {
    const Json* valor = json::miembro(objeto, clave);
    if (!valor || !valor->is_string()) return std::nullopt;
    const auto fecha = FechaHora::parsear(json::qs(valor->get_ref<const std::string&>()));
    if (!fecha) return std::nullopt;
    return fecha->aUtc();
}

// An absent text reads as an empty string, which does not convert, so both it and non-numeric text
// give nothing.
std::optional<int> cuentaDe(const std::optional<QString>& texto) {
    bool ok = false;
    const int n = texto.value_or(QString()).toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// Splits from the front: each piece is the prefix texto::prefijoSinPartir gives for the rest, and
// the loop moves on by that piece's length. An empty text gives no pieces.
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

// A value that is not an object gives an empty map; each member's value becomes the text
// json::textoForma gives for it.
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
    // Both dates are written as UTC ISO 8601, which fechaDe reads back.
    j["expira_en"] = json::utf8(expiraEn.aUtc().aIso8601());
    j["ultima_validacion"] = json::utf8(ultimaValidacion.aUtc().aIso8601());
    j["usuario"] = usuario;
    j["permisos"] = std::move(permisosJson);
    return j;
}

std::optional<StoredSession> StoredSession::fromJson(const Json& valor) {
    if (!valor.is_object()) return std::nullopt;
    const Json* token = json::miembro(valor, "token");
    // A missing, non-string or empty token makes the whole record unreadable.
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

namespace {
const QString kCuentaPrincipal = QStringLiteral("korvan.sesion.n");
const QString kPrefijoPrincipal = QStringLiteral("korvan.sesion.");
const QString kCuentaCopia = QStringLiteral("korvan.sesion.copia.n");
const QString kPrefijoCopia = QStringLiteral("korvan.sesion.copia.");

// How many chunks a stored count names for a delete: none when absent or not a number, at most 64.
int fragmentosContados(const std::optional<QString>& texto) {
    return std::clamp(cuentaDe(texto).value_or(0), 0, SecureSessionStore::kMaximoFragmentos);
}
}  // namespace

QCoro::Task<std::optional<StoredSession>> SecureSessionStore::leer() {
    // Takes the same turn as guardar and borrar and holds its Guarda until the read ends.
    auto espera = _turnos.turno();
    const Guarda turno = co_await std::move(espera);
    try {
        auto lectura = leerVigente();
        co_return co_await std::move(lectura);
    } catch (...) {
        // An unreadable store reads as no session.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<StoredSession>> SecureSessionStore::leerVigente() {
    auto lecturaCopia = leerJuego({kCuentaCopia, kPrefijoCopia});
    std::optional<StoredSession> copia = co_await std::move(lecturaCopia);
    if (copia) co_return copia;
    auto lecturaPrincipal = leerJuego({kCuentaPrincipal, kPrefijoPrincipal});
    co_return co_await std::move(lecturaPrincipal);
}

QCoro::Task<std::optional<StoredSession>> SecureSessionStore::leerJuego(Juego juego) {
    auto lecturaCuenta = _almacen->leer(juego.cuenta);
    const auto cuenta = cuentaDe(co_await std::move(lecturaCuenta));
    // A count must be a number from 1 to kMaximoFragmentos. Chunks are read from 0 up and joined,
    // and one missing chunk or text that is not valid session JSON gives nothing. Store errors are
    // not caught here.
    if (!cuenta || *cuenta < 1 || *cuenta > kMaximoFragmentos) co_return std::nullopt;
    QString texto;
    for (int i = 0; i < *cuenta; ++i) {
        auto lectura = _almacen->leer(juego.fragmento(i));
        const std::optional<QString> fragmento = co_await std::move(lectura);
        if (!fragmento) co_return std::nullopt;
        texto += *fragmento;
    }
    const auto valor = json::parsear(texto);
    if (!valor) co_return std::nullopt;
    co_return StoredSession::fromJson(*valor);
}

QCoro::Task<> SecureSessionStore::escribirJuego(Juego juego, QStringList fragmentos) {
    // Chunks first and the count last, so a count written here exists only once every chunk before
    // it does; for 3 chunks that is chunks 0, 1 and 2, then the count "3".
    for (int i = 0; i < fragmentos.size(); ++i) {
        auto escritura = _almacen->escribir(juego.fragmento(i), fragmentos.at(i));
        co_await std::move(escritura);
    }
    auto escrituraCuenta = _almacen->escribir(juego.cuenta, QString::number(fragmentos.size()));
    co_await std::move(escrituraCuenta);
}

QCoro::Task<int> SecureSessionStore::finDeFragmentos(Juego juego, int desde) {
    // Probes chunks upward from `desde` and returns the first index that reads nothing, at most
    // kMaximoFragmentos; with chunks 0 to 4 present and desde 3, the result is 5.
    int i = desde;
    while (i < kMaximoFragmentos) {
        auto lectura = _almacen->leer(juego.fragmento(i));
        if (!(co_await std::move(lectura))) break;
        ++i;
    }
    co_return i;
}

QCoro::Task<> SecureSessionStore::borrarFragmentos(Juego juego, int desde, int hasta) {
    // A chunk that is already gone (a delete cut off by the end of the process) counts as deleted.
    for (int i = hasta - 1; i >= desde; --i) {
        auto borrado = plataforma::borrarClave(_almacen, juego.fragmento(i));
        co_await std::move(borrado);
    }
}

QCoro::Task<> SecureSessionStore::guardar(StoredSession sesion) {
    const QStringList fragmentos = fragmentar(json::texto(sesion.toJson()), _tamanoFragmento);
    // Checked before the turn is taken: a session that is too large raises with the store
    // untouched.
    if (fragmentos.size() > kMaximoFragmentos) {
        throw plataforma::ErrorAlmacenSeguro("La sesión es demasiado grande para guardarla en el almacén seguro.");
    }
    const int nuevos = static_cast<int>(fragmentos.size());
    const Juego principal{kCuentaPrincipal, kPrefijoPrincipal};
    const Juego copia{kCuentaCopia, kPrefijoCopia};
    auto espera = _turnos.turno();
    const Guarda turno = co_await std::move(espera);

    auto lecturaCuenta = _almacen->leer(principal.cuenta);
    const std::optional<QString> textoCuenta = co_await std::move(lecturaCuenta);
    // Clamped to the range of chunk counts; the main chunks the old count names are deleted at the
    // end when the new session has fewer.
    const int anteriores = fragmentosContados(textoCuenta);
    // A write cut off after its copy was complete left the copy as the stored session: the main
    // keys may hold a mixture, and are written over at once. Otherwise the new session is first
    // written as the copy.
    auto lecturaCuentaCopia = _almacen->leer(copia.cuenta);
    const std::optional<QString> textoCuentaCopia = co_await std::move(lecturaCuentaCopia);
    bool copiaVigente = false;
    if (textoCuentaCopia) {
        auto lecturaCopia = leerJuego(copia);
        const std::optional<StoredSession> enLaCopia = co_await std::move(lecturaCopia);
        copiaVigente = enLaCopia.has_value();
    }
    // Where the copy's chunks end for the later cleanup: the count of the whole copy found here,
    // or the number of chunks about to be written.
    int enCopia = copiaVigente ? cuentaDe(textoCuentaCopia).value_or(0) : nuevos;
    if (!copiaVigente) {
        if (textoCuentaCopia) {
            // The count of a copy that does not read whole goes first: its chunks are written over.
            auto borradoCuenta = plataforma::borrarClave(_almacen, copia.cuenta);
            co_await std::move(borradoCuenta);
        }
        auto escrituraCopia = escribirJuego(copia, fragmentos);
        co_await std::move(escrituraCopia);
    }
    // Unseen while the copy's count is there.
    auto escritura = escribirJuego(principal, fragmentos);
    co_await std::move(escritura);
    // With the copy's count gone, reads fall through to the main keys, which now hold the new
    // session whole.
    auto retiroCopia = plataforma::borrarClave(_almacen, copia.cuenta);
    co_await std::move(retiroCopia);

    auto finCopia = finDeFragmentos(copia, enCopia);
    enCopia = co_await std::move(finCopia);
    auto limpiezaCopia = borrarFragmentos(copia, 0, enCopia);
    co_await std::move(limpiezaCopia);
    auto finPrincipal = finDeFragmentos(principal, nuevos);
    const int seguidos = co_await std::move(finPrincipal);
    // Example: 3 new chunks over an old count of 5 with chunks 0 to 4 present gives seguidos 5 and
    // hasta 5, and chunks 4 then 3 are deleted. The old count also reaches chunks past a gap the
    // probe stops at.
    const int hasta = std::max(anteriores, seguidos);
    auto limpieza = borrarFragmentos(principal, nuevos, hasta);
    co_await std::move(limpieza);
}

QCoro::Task<> SecureSessionStore::borrar() {
    auto espera = _turnos.turno();
    const Guarda turno = co_await std::move(espera);
    auto borrado = borrarSinTurno();
    co_await std::move(borrado);
}

// Reads both counts before deleting anything, since the counts set where the probes for leftover
// chunks start; a count that is missing or not a number starts the probe at 0.
QCoro::Task<> SecureSessionStore::borrarSinTurno() {
    const Juego principal{kCuentaPrincipal, kPrefijoPrincipal};
    const Juego copia{kCuentaCopia, kPrefijoCopia};
    auto lecturaCuenta = _almacen->leer(principal.cuenta);
    const std::optional<QString> textoCuenta = co_await std::move(lecturaCuenta);
    const int cuenta = fragmentosContados(textoCuenta);
    auto lecturaCuentaCopia = _almacen->leer(copia.cuenta);
    const std::optional<QString> textoCuentaCopia = co_await std::move(lecturaCuentaCopia);
    const int cuentaCopia = fragmentosContados(textoCuentaCopia);

    // The main count first: while a copy's count is there the copy is what reads back, and the
    // main keys may hold a mixture.
    auto borradoCuenta = plataforma::borrarClave(_almacen, principal.cuenta);
    co_await std::move(borradoCuenta);
    if (textoCuentaCopia) {
        auto borradoCuentaCopia = plataforma::borrarClave(_almacen, copia.cuenta);
        co_await std::move(borradoCuentaCopia);
    }
    auto finCopia = finDeFragmentos(copia, cuentaCopia);
    const int hastaCopia = co_await std::move(finCopia);
    auto borradoCopia = borrarFragmentos(copia, 0, hastaCopia);
    co_await std::move(borradoCopia);
    auto fin = finDeFragmentos(principal, cuenta);
    const int hasta = co_await std::move(fin);
    auto borrado = borrarFragmentos(principal, 0, hasta);
    co_await std::move(borrado);
}

}  // namespace korvan
