#pragma once
// The soak reminder: after each sample the measuring screens remind the operator to run the
// concentrated-cleanser soak once the samples or the days since the last soak reach their
// limits. The checks decide; each screen shows the box (SoakReminderText) among its own boxes.
#include <cstdint>
#include <string>

#include "platform/sys/clock.h"

namespace analyzer {

// Reads "%d-%d-%d %d:%d:%d" (no leading zeros needed); false for a text that is not a real
// date and time of that form.
bool ParseSoakStartDate(const std::string& text, sys::LocalTime* out);
// The start of a soak interval as SysSetting keeps it: "%d-%d-%d %d:%d:%d".
std::string SoakStartDateText(const sys::LocalTime& t);
// Whole days from `start` to `now`, rounded at the half second as the reminder counts them.
int64_t ElapsedSoakDays(const sys::LocalTime& start, const sys::LocalTime& now);

std::string SoakReminderText(int language);

// The day check: 1 when the reminder is due, `days` whole days having passed since `startDate`,
// samples counted since the soak and the user not a Factory user. An unreadable start date counts
// as a limit not reached.
int CheckSoakReminder(const std::string& startDate, int days);

// After each sample, when the reminder is on: the sample limit, else the day check. Returns
// whether the reminder is due. It decides only: the screen shows the reminder (SoakReminderText)
// where its boxes go, never inside the board's frame that ended the sample, where the board's
// next bytes would wait behind the box.
bool CheckSoakAfterSample();
// Counting at the end of a sample's count (AA 11 FF): one more when the reminder is on; the
// store text "update SysSetting set DeviceTestTimes = %d", or "" when nothing was counted.
std::string CountSoakSample();

// New limits of the reminder, in force from its next check: the samples counted since the last
// soak and the start of the day period are left as they are.
void SetSoakLimits(int sampleLimit, int dayLimit);

}  // namespace analyzer
