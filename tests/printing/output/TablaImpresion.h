// The workstations' print table (AUX_MV_CPTE) of an embedded shop as some
// shops have it, where its identity column gives the same numbers again:
// made by another tool without AUTOINCREMENT (a deleted row's number is the
// next row's), or with its sequence put back.
#pragma once

#include <QString>
#include <QStringList>

// AUX_MV_CPTE made again as it is (columns, collations, indexes and rows)
// but for AUTOINCREMENT.
void AuxSinAutoincremento(const QString& base);

// The sequence of AUX_MV_CPTE removed (sqlite_sequence): the next row takes
// the number after the highest one left.
void BorraSecuenciaAux(const QString& base);

// Copies of a sales voucher (its header, items, observations and electronic
// data) under the keys `copias` (point of sale, number and letter, 13
// characters): as many print rows each. Copy n (from 1) tells itself apart:
// its amount is n more, and its items' descriptions begin with "C<n> " (as
// long as they were: the same print rows).
void CopiasDeComprobante(const QString& base, const QString& tc, const QString& id, const QStringList& copias);

// The voucher made `lineas` items long: its first item copied as many times
// as it lacks, the copies' descriptions "Linea <n>" (n its place, from 1).
void AlargaComprobante(const QString& base, const QString& tc, const QString& id, int lineas);
