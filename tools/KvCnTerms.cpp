// Writes the table of the solar-term days of 1901..2100 that the lunar calendar reads (controls/KvCnCalendarTerms.inc)
// from the Sun's apparent longitude, each day as an exact hexadecimal floating-point literal:
//   KvCnTerms > controls/KvCnCalendarTerms.inc
#include "KvCnCalendar.h"

#include <cstdio>

int main()
{
    std::printf("// The solar-term days of 1901..2100 (day of the year with the time as fraction, Beijing time), one row a\n"
                "// year, terms 1 (小寒) to 24 (冬至): KvCnCalendar::ComputeApparentSolarTermDay, written by tools/KvCnTerms.\n");
    for (int year = 1901; year <= 2100; ++year) {
        std::printf("{");
        for (int term = 1; term <= 24; ++term) {
            std::printf("%a", KvCnCalendar::ComputeApparentSolarTermDay(year, term));
            if (term < 24)
                std::printf(term % 4 == 0 ? ",\n " : ", ");
        }
        std::printf("},  // %d\n", year);
    }
    return 0;
}
