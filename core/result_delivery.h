#pragma once
// The delivery of a counted result: one row of ResultDelivery per stored result, keyed as its
// Person row is (sample number and test date) and holding the result's test time, so that a
// retest's row replaces the earlier count's and an outcome of the earlier count's send or
// print never lands on the retest's. The row is written by the statement that stores the
// Person row (the same transaction), and each of its two deliveries, the LIS and the printer,
// moves on only by its own outcome: handed to the LIS or the printer, then done when the LIS
// acknowledged the message or the printer completed the report, or failed when the failure
// was told to the operator. A start finds what the program's end left between the two and
// names it; this module is the one that reads and writes these rows.
#include <string>
#include <vector>

class CADOConn;

enum class DeliveryState : int {
  NotWanted = 0,  // its automatic switch was off when the result was stored
  Queued = 1,     // not handed on yet: nothing of it went out
  Handed = 2,     // handed to the LIS's link or the printer: may be there, not known to be
  Done = 3,       // acknowledged by the LIS / completed by the printer
  Failed = 4,     // did not go, and the operator was told
  Named = 5,      // left open by an end and named by a start; the operator answered its box
};

enum class DeliveryChannel { Lis, Print };

struct DeliveryKey {
  std::string sampleNo, testDate, testTime;
};

// "create table if not exists ResultDelivery (...)": part of the schema of a new store, and
// added to a store from before it at the start.
extern const char* const kResultDeliveryTableSql;

// What keeps a result's delivery row with its Person row (made with the table, and added at the
// start to a store from before them): triggers on Person that move the row with a renumber and
// end it with a delete or the purge, and the index of the open rows the start asks for.
extern const char* const kResultDeliveryCompanionsSql;

// Every result deleted with its delivery row, in one unit (run as one Execute): the delete of
// all results keeps the engine's emptying of the table whole.
extern const std::string kDeleteAllResultsSql;

// "create table if not exists RetestEarlier (...)": the earlier result's raw record kept while
// a retest of the sample is saved (measurement/retest_keep.h), removed with the retest's row.
extern const char* const kRetestEarlierTableSql;

// The statement written with the result's Person row, in the same unit: the row's deliveries
// queued (or not wanted), replacing what an earlier count of the sample on the day left.
std::string DeliveryRowSql(const DeliveryKey& key, bool lisWanted, bool printWanted);

// Records a delivery's outcome. A state never goes back (a late "handed" after "done" changes
// nothing) and only the result of the key's test time is touched. True only when the row moved
// to `state`: false when the store did not take it (reported as every store refusal is), and
// when no row of the key was there to move (the result deleted, renumbered or counted again
// since, or the delivery not wanted or further on already).
bool MarkDelivery(CADOConn& conn, const DeliveryKey& key, DeliveryChannel channel, DeliveryState state);

// A stored result whose delivery an end left open (Queued or Handed), as its row tells.
struct OpenDelivery {
  DeliveryKey key;
  DeliveryState lis = DeliveryState::NotWanted, print = DeliveryState::NotWanted;
  // No result is stored under the row's key any more: a program from before the rows moved with
  // their results left the row behind at a renumber or a delete.
  bool resultGone = false;
};
// The query of OpenDeliveries.
extern const char* const kOpenDeliveriesSql;
// The open deliveries, oldest first: of results whose Person row is still the one they were
// stored with, and rows under whose key no result is left (an earlier program's renumber or
// delete left them). A row whose key holds a later count's result is that count's no more and
// not named. `ok` false when the store could not be asked.
std::vector<OpenDelivery> OpenDeliveries(CADOConn& conn, bool* ok = nullptr);

// The words that name an open delivery: the sample, its date and time, and for each of the
// LIS and the printer what is known ("not sent", "sent, not acknowledged", "not printed",
// "handed to the printer, not known printed"), with what the operator does about it.
std::string OpenDeliveryText(const OpenDelivery& open, int language);

// The operator answered the box that named them: each open delivery of `named` is marked Named
// (a later start names it no more).
bool DeliveriesNamed(CADOConn& conn, const std::vector<OpenDelivery>& named);

// Why a delivery was not made: what was about to go could not be recorded in the store first (a
// cut after it would then leave the result named as never sent or printed while it was).
std::string DeliveryUnrecordedReason(int language);

// MarkDelivery on the calling thread's own connection (a send's or a print job's thread). A
// store held by another program is waited for (the table of waits' DeliveryRecord row). A refusal
// is told headed by what it means for the sample: a hand-over not recorded did not go ("Sample n
// (date time) was not sent to the LIS: ..."), an outcome not recorded stays to be named by the
// next start. False as MarkDelivery is: a hand-over whose row did not move does not go either.
bool MarkDeliveryHere(const DeliveryKey& key, DeliveryChannel channel, DeliveryState state);

// The start-up's part: each open delivery is named in the system log (one row each, in the
// language; a row already there, from a start cut off before its box was answered, is not
// written again) and returned in `named`; the return is their words, one line each, for the
// box the operator answers (DeliveriesNamed then). Nothing is sent or printed again by itself:
// where the LIS or the paper may have it already, the operator looks and decides. Empty when
// none is open or the store could not be asked (the next start asks again).
std::string NameOpenDeliveries(CADOConn& conn, int language, std::vector<OpenDelivery>* named);
