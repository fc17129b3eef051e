#pragma once

// What a save left for the laboratory items of one admission request, without what names the
// request or the moment: the item rows in their order with their queued operations (the payload
// read as text), their traceability entries with their queued operations, and the alerts about
// the request with theirs. The request's id and consecutive become "<S>" and "<C>", date-times
// "<F>" (a fraction of a second stays), date columns and ids made from the clock are left out. Two saves that store
// the same things for two requests give the same lines.

#include <QStringList>

namespace korvan {
class AppDatabase;
}

namespace korvan::pruebas {

QStringList huellaGuardado(AppDatabase& db, const QString& solicitudId);

}  // namespace korvan::pruebas
