// Steps of seconds, minutes and hours are lengths of time added to the moment:
// how far one may go depends on the range of moments, not on the clock field
// the start happens to show.
#include <cstdint>

#include "DateZone.h"

namespace Ck39OsDateSteps {

using namespace datetest;

struct Ck39OsDateSteps : DateFixture {};

TEST_F(Ck39OsDateSteps, TheLargestSecondStepReachesItsMomentWhateverTheStartSecond)
{
    // 2^31 - 1 seconds is about 68 years: from 2023 that is 2091, a moment
    // the dates hold, whether the start shows 0 or 30 seconds.
    for (int startSecond : {0, 30, 59}) {
        SCOPED_TRACE(startSecond);
        const V start = Make(2023, 10, 9, 12, 30, startSecond);
        const int64_t from = 1696854600 + startSecond;  // 2023-10-09 12:30:00 UTC
        const V later = Call("date_inc_second", {start, V(2147483647.0)});
        EXPECT_EQ(later.Num(), Date_FromSeconds(from + 2147483647LL));
        EXPECT_EQ(Get("date_get_year", later), 2091);
        EXPECT_EQ(Get("date_get_second", later), (startSecond + 7) % 60);
        // And back by the most negative amount the step takes.
        const V back = Call("date_inc_second", {later, V(-2147483648.0)});
        EXPECT_EQ(back.Num(), Date_FromSeconds(from - 1));
    }
    // Past the last moment and before the first the step still gives the
    // value of -1 seconds.
    const V minusOneSecond(Date_FromSeconds(-1));
    EXPECT_EQ(Call("date_inc_second", {Make(2990, 1, 1, 0, 0, 30), V(2147483647.0)}).Num(), minusOneSecond.Num());
    EXPECT_EQ(Call("date_inc_second", {Make(2030, 1, 1, 0, 0, 30), V(-2147483648.0)}).Num(), minusOneSecond.Num());
    for (const char* step : {"date_inc_minute", "date_inc_hour"}) {
        EXPECT_EQ(Call(step, {Make(2023, 10, 9, 12, 30, 30), V(2147483647.0)}).Num(), minusOneSecond.Num()) << step;
    }
}

}  // namespace Ck39OsDateSteps
