#pragma once

// What the push pass decides about one queued operation from its stored error and from the
// failure of its send: how long it waits before the next try, whether a failure only defers it
// (a parent record is not on the server yet), and the message stored on the row. Pure functions:
// no database, no clock, no network.

#include "utils/fecha_hora.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>

namespace korvan::clasificacion {

// Prefixes of stored errors that change how the row is treated.
inline const QString kConflictoPermanente = QStringLiteral("CONFLICTO_PERMANENTE:");
inline const QString kDependenciaPendiente = QStringLiteral("DEPENDENCIA_PENDIENTE:");
inline const QString kEndpointNoDisponible = QStringLiteral("ENDPOINT_NO_DISPONIBLE:");
inline const QString kPayloadDemasiadoGrande = QStringLiteral("PAYLOAD_DEMASIADO_GRANDE:");
inline const QString kServidorSinJson = QStringLiteral("SERVIDOR_SIN_JSON:");

// Server codes of an HTTP 409 that make the rejection permanent (exact, case-sensitive).
const QStringList& codigosConflictoPermanente();

// The wait before the next try of a row with `intentos` failed attempts and this stored error:
// none without attempts; 6 h after "ENDPOINT_NO_DISPONIBLE:", 1 h after
// "PAYLOAD_DEMASIADO_GRANDE:"; otherwise 30 s doubled per further attempt up to 30 min
// (30, 60, 120, 240, 480, 960 s, then 1800 s from the 7th attempt on).
std::optional<std::chrono::seconds> esperaReintento(const std::optional<QString>& ultimoError, std::int64_t intentos);

// True while the row must still wait: it has attempts, a known time of its last attempt, and
// `horaPasada` is earlier than that time plus the wait. At exactly the end of the wait it goes.
bool esperandoReintento(const std::optional<QString>& ultimoError, std::int64_t intentos,
                        const std::optional<FechaHora>& ultimoIntento, const FechaHora& horaPasada);

// True when the stored error marks a permanent conflict that waits for manual review.
bool esConflictoPermanente(const std::optional<QString>& ultimoError);

// The text form of a failure as raised (the API error's "ApiException (409): ...", a plain
// failure's "Exception: ...").
QString textoDeFallo(std::exception_ptr error);

// True when the failure only says that a parent record is not on the server yet.
bool esDependenciaPendiente(const QString& textoFallo);
// The parent a record waits for, from "DEPENDENCIA_PENDIENTE: <nombre> <id> ..." (the first such
// mention, case-sensitive): its id.
std::optional<QString> padreEsperado(const QString& textoFallo, const QString& nombre);

// The message stored on the row for a failed send to `endpoint` (already masked):
// - a plain or unsupported-operation failure gives its own message, any other failure its text
//   form;
// - an API error 404 without code: "ENDPOINT_NO_DISPONIBLE: ..." (waits 6 h);
// - 413 or "payload_demasiado_grande": "PAYLOAD_DEMASIADO_GRANDE: ..." (waits 1 h);
//   "respuesta_no_json": "SERVIDOR_SIN_JSON: HTTP <status>: <message>";
// - 400, 422, or 409 with a listed code: "CONFLICTO_PERMANENTE: <code or rechazado>: <message>";
// - a contact 409 "CONTACTO_ID_EXISTENTE": "CONFLICTO_PERMANENTE: " before the message;
// - everything else (no connection, time-outs, 5xx, 401, 403, 408, 429, a 404 with a code, a
//   409 with another code or none, local failures) as it is, retried after the wait.
QString mensajeAlmacenado(std::exception_ptr error, const QString& endpoint);

}  // namespace korvan::clasificacion
