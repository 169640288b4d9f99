#pragma once
// The normal and panic limits a count marks its values with, kept from one count to the next:
// reading them costs every count two queries, and they change only when the settings write
// them. Every writer of the limit tables (the limit screens, the unit rescale that converts
// them, a restore of the store) calls ForgetKeptLimits, and the limits are read again; they are
// also read again when the store is another file (another path, or the file replaced on disk).
// A read that failed is never kept: the count after it reads again. Edits of the store by
// another program between counts are not followed.
#include "measurement/flagging.h"

class CADOConn;

namespace measurement {

// LoadNormalLimits / LoadPathologyLimits of group `kind`, from what is kept when it still holds.
LimitPairs KeptNormalLimits(CADOConn& conn, int kind);
LimitPairs KeptPathologyLimits(CADOConn& conn, int kind);

// Drops what is kept: the next count reads the limits from the store.
void ForgetKeptLimits();

}  // namespace measurement
