#pragma once

// What a save left for one admission request, without what names the request or the moment: the
// request's row with its queued operations, the item rows in their order with their queued
// operations (the payload read as text), their traceability entries with their queued
// operations, the alerts about the request with theirs, the request's item drafts, and what is
// left of items no longer stored (queued operations and entries named after one). The request's
// id and consecutive become "<S>" and "<C>", date-times "<F>" (a fraction of a second stays),
// date columns and ids made from the clock are left out. Two saves that store the same things
// for two requests give the same lines.

#include <QStringList>

namespace korvan {
class AppDatabase;
}

namespace korvan::pruebas {

QStringList huellaGuardado(AppDatabase& db, const QString& solicitudId);

}  // namespace korvan::pruebas
