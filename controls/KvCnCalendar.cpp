/*
 * Converts civil dates to lunar dates and back, and names the cyclic parts of a date, for the
 * years CnFirstYear to CnLastYear. Civil dates become day numbers under the Julian rule up to
 * 1582-10-04 and the Gregorian rule from 1582-10-15. The lunar day is counted from the last
 * computed new moon. The lunar month comes from the mean lunations since a fixed day, less the
 * leap months counted in a code table, with per-year-range corrections. Term days come from a
 * table for 1901 to 2100, and from a solar-longitude search or an approximate formula for other
 * years. Each year's terms, new moons and lunar new year are filled once under std::call_once in a
 * static array shared by all callers. LunarToSolar bisects over day numbers with
 * SolarToLunarMonthDay.
 */
#include "KvCnCalendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <span>
#include <string_view>

namespace KvCnCalendar {

namespace {

// One character a year from -849 to 2100: the month after which the leap month comes, "0" for none.
constexpr std::string_view CnLeapMonthCodes =
    "0c0080050010a0070030c0080050010a0070030c0080050020"  // -849
    "a0070030c0080050020a0070030c0090050020a0070030c009"  // -799
    "0050020a0060030c0060030c00900600c0c0060c00c00c00c0"  // -749
    "c000600c0c0006090303030006000c00c060c0006c00000c0c"  // -699
    "0c0060003030006c00009009c0090c00c00900030003090603"  // -649
    "0030c0c00060c00090c0060600c0030060c00c003006009060"  // -599
    "030c0060060c0090900c00090c0090c00c0060300060600030"  // -549
    "30c0c00030c0060030c0090060030c0090300c0080050020a0"  // -499
    "060030c0080050020b0070030c0090050010a0070030b00900"  // -449
    "60020a0070040c0080050020a0060030c0080050020b007003"  // -399
    "0c0090050010a0070030b0090060020a0070040c0080050020"  // -349
    "a0060030c0080050020b0070030c0090050000c00900909009"  // -299
    "00909009009009090090090900900900909009009090090090"  // -249
    "09090090090900900900909009009090090090900900900909"  // -199
    "00900909009009009090090090900900900909009009090060"  // -149
    "030c0090050010a0070030b008005001090070040c00800500"  // -99
    "20a0060030c0090040010a0060030c0090050010a0070030b0"  // -49
    "080050010a008005001090050020a0060030c0080040010a00"  // 1
    "60030c0090050010a0070030b0080050010a0070030b008005"  // 51
    "001090070040c0080050020a0060030c0080040010a0060030"  // 101
    "c0090050010a0070030b008005001090070040c0080050020a"  // 151
    "0060030c0080040010a0060030c0090050010a0060030c0090"  // 201
    "050010a0070030b008005001090070040c0080050020a00600"  // 251
    "30c0080040010a0070030b0080050010a0070040c008005002"  // 301
    "0a0060030c0080040010a0070030c0090050010a0070030b00"  // 351
    "80050020a0060030c0080040010a0060030c0090050050020a"  // 401
    "0060030c0090050010b0070030c0090050010a0070040c0080"  // 451
    "040020a0060030c0080050020a0060030c0090050010a00700"  // 501
    "30b0080040020a0060040c0090050020b0070030c00a005001"  // 551
    "0a0070030b0090050020a0070030c0080040020a0060030c00"  // 601
    "90050010a0070030c0090050030b007005001090050020a007"  // 651
    "004001090060020c0070050c0090060030b0080040020a0060"  // 701
    "030b0080040010a0060030b0080050010a0050040c00800500"  // 751
    "10a0060030c0080050010b0070030c007005001090070030b0"  // 801
    "070040020a0060030c0080040020a0070030b0090050010a00"  // 851
    "60040c0080050020a0060040c0080050010b0070030c007005"  // 901
    "001090070030c0080050020a0070030c0090050020a0070030"  // 951
    "c0090050020a0060040c0090050020a0060040c0090050010b"  // 1001
    "0070030c0080050030b007004001090060020c008004002090"  // 1051
    "060020a008004001090050030b0080040020a0060040b00800"  // 1101
    "40c00a0060020b007005001090060030b0070050020a006002"  // 1151
    "0c008004002090070030c008005002090070040c0080040020"  // 1201
    "a0060040b0090050010a0060030b0080050020a0060040c008"  // 1251
    "0050010b00700300108005001090070030c0080050020a0070"  // 1301
    "03001090050030a0070030b0090050020a0060040c00900500"  // 1351
    "30b0070040c0090050010c0070040c0080060020b00700400a"  // 1401
    "090060020b007003002090060020a005004001090050030b00"  // 1451
    "7004001090050040c0080040c00a0060020c00700500109006"  // 1501
    "0030b0070050020a0060020c008004002090060030b0080040"  // 1551
    "02090060030b0080040020a0060040b0080040010b0060030b"  // 1601
    "0070050010a006004002070050030800600400307005003070"  // 1651
    "06004003070050030800600400307005004090060040030700"  // 1701
    "500409006005002070050030a0060050030700500400206004"  // 1751
    "00206005003002060040030700500409006004003070050040"  // 1801
    "8007005003080050040a006005003070050040020600500308"  // 1851
    "00500400206005002070050040020600500307006004002070"  // 1901
    "050030800600400307005004080060040a0060050030800500"  // 1951
    "40020700500409006004002060050030b00600500207005003"  // 2001
    "08006004003070050040800600400307005004080060040020"; // 2051
// One character per year from CnFirstYear to CnLastYear, year 0 included.
static_assert(CnLeapMonthCodes.size() == CnLastYear - CnFirstYear + 1);

// Digits give 0 to 9 and 'a' to 'c' give 10 to 12. Any other character gives -1, which
// GetLeapMonthCode passes on.
constexpr int CodeValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'c')
        return c - 'a' + 10;
    return -1;
}

// Running count of leap years from -849, one entry a year without year 0 (years -849..-1, then 1..2100).
constexpr int CnLeapTotalCount = CnLastYear - CnFirstYear;
// Built at compile time. totals[i] is how many years with a positive code there are from
// CnFirstYear through the i-th year, counted without year 0. Years after 0 therefore sit one index
// below their offset from CnFirstYear.
constexpr std::array<int, CnLeapTotalCount> BuildLeapMonthTotals()
{
    std::array<int, CnLeapTotalCount> totals{};
    int count = 0;
    int position = 0;
    for (int year = CnFirstYear; year <= CnLastYear; ++year) {
        if (year == 0)
            continue;
        // A code of -1 or 0 adds nothing.
        if (CodeValue(CnLeapMonthCodes[year - CnFirstYear]) > 0)
            ++count;
        totals[position++] = count;
    }
    return totals;
}
constexpr std::array<int, CnLeapTotalCount> CnLeapMonthTotals = BuildLeapMonthTotals();

constexpr const char* StemNames[10] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
constexpr const char* BranchNames[12] = {"子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};
constexpr const char* AnimalNames[12] = {"鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "狗", "猪"};
constexpr const char* SignNames[12] = {"白羊", "金牛", "双子", "巨蟹", "狮子", "处女",
                                       "天秤", "天蝎", "射手", "摩羯", "宝瓶", "双鱼"};
constexpr const char* SolarTermNames[24] = {"立春", "雨水", "惊蛰", "春分", "清明", "谷雨", "立夏", "小满",
                                            "芒种", "夏至", "小暑", "大暑", "立秋", "处暑", "白露", "秋分",
                                            "寒露", "霜降", "立冬", "小雪", "大雪", "冬至", "小寒", "大寒"};
constexpr const char* DigitNames[10] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
constexpr const char* DayPrefixes[6] = {"初", "十", "廿", "卅", "二", "三"};
// Each sign's first day as month * 100 + day, so 120 is 20 January. GetSignIndex compares against
// these in order.
constexpr int SignStartDays[12] = {120, 219, 321, 421, 521, 622, 723, 823, 923, 1023, 1123, 1222};

std::array<std::string, 60> BuildStemBranchNames()
{
    std::array<std::string, 60> names;
    // 60 is the least common multiple of 10 and 12, so each stem and branch pair comes up once. i
    // = 10 gives stem 0 and branch 10, 甲戌.
    for (int i = 0; i < 60; ++i)
        names[i] = std::string(StemNames[i % 10]) + BranchNames[i % 12];
    return names;
}

// The 60 stem-branch names, built once when the unit starts.
const std::array<std::string, 60>& StemBranchNames()
{
    static const std::array<std::string, 60> names = BuildStemBranchNames();
    return names;
}
[[maybe_unused]] const bool CnNamesBuilt = !StemBranchNames().empty();

// Keeps the sign of x: -1.25 gives -0.25.
double CnFrac(double x) { return x - std::trunc(x); }
// Keeps the sign of x as well: CnModulo(-1, 12) gives -1, not 11.
double CnModulo(double x, double p) { return p * CnFrac(x / p); }
// Round half to even, as the design's Round does.
double CnRound(double x) { return std::nearbyint(x); }

int PositiveModulo(int value, int divisor)
{
    // Moves a negative remainder into 0 to divisor - 1: -3 with 60 gives 57.
    int r = value % divisor;
    return r < 0 ? r + divisor : r;
}

bool IsValidCivilDate(int year, int month, int day)
{
    // Kind 0 rejects 1582-10-05 through 1582-10-14, the days between the two rules.
    return month >= 1 && month <= 12 && day >= 1 && day <= GetMonthDays(year, month) &&
           GetCalendarKind(year, month, day) != 0;
}

// Julian and Gregorian dates of a Julian day number (both exact for the day numbers from 0 on).
void JulianFromJdn(int jdn, int& year, int& month, int& day)
{
    const int c = jdn + 32082;
    const int d = (4 * c + 3) / 1461;
    const int e = c - 1461 * d / 4;
    const int m = (5 * e + 2) / 153;
    day = e - (153 * m + 2) / 5 + 1;
    // m counts months from March. m / 10 is 1 only for January and February, which then go one
    // year up in the next line.
    month = m + 3 - 12 * (m / 10);
    year = d - 4800 + m / 10;
}

void GregorianFromJdn(int jdn, int& year, int& month, int& day)
{
    const int a = jdn + 32044;
    const int b = (4 * a + 3) / 146097;
    const int c = a - 146097 * b / 4;
    const int d = (4 * c + 3) / 1461;
    const int e = c - 1461 * d / 4;
    const int m = (5 * e + 2) / 153;
    day = e - (153 * m + 2) / 5 + 1;
    month = m + 3 - 12 * (m / 10);
    year = 100 * b + d - 4800 + m / 10;
}

// GetDayNumber(1582, 10, 4) is 277 + 577065 + 395 - 2 = 577735. The next number, 577736, is
// 1582-10-15 under the Gregorian rule, so the dropped days take no numbers.
constexpr int LastJulianDayNumber = 577735;  // 1582-10-04
// Adding this to a day number gives the Julian day number: 2000-01-01 has day number 730120, and
// 730120 + 1721425 = 2451545.
constexpr int JdnOfDayZero = 1721425;

// Any day number, negative ones too, back to a date whose day number it is: the search of lunar to civil
// runs through years before 1, where the day-number rule leaves a day out or counts one twice now and then.
void DecodeAnyDayNumber(int dayNumber, int& year, int& month, int& day)
{
    if (DecodeDayNumber(dayNumber, year, month, day))
        return;
    // Numbers from 0 on decode exactly above. Below 0, the year is stepped from a guess until its
    // 1 January is at or below the number and the next year's is above it.
    year = dayNumber / 365;
    while (GetDayNumber(year, 1, 1) > dayNumber)
        --year;
    while (GetDayNumber(year + 1, 1, 1) <= dayNumber)
        ++year;
    int rest = dayNumber - GetDayNumber(year, 1, 1) + 1;
    for (month = 1; month < 12 && rest > GetMonthDays(year, month); ++month)
        rest -= GetMonthDays(year, month);
    // The min holds a remainder that runs past the month's length to the month's last day.
    day = std::min(rest, GetMonthDays(year, month));
}

constexpr double Pi = 3.14159265358979323846;
constexpr double DegreesPerRadian = 180 / Pi;

// The term days of the years the published tables cover come from the Sun's apparent longitude; the years
// before and after keep the approximate term formula.
constexpr int ApparentTermsFirstYear = 1901;
constexpr int ApparentTermsLastYear = 2100;

// One series term, a * cos(b + c * t), summed by SumSeries.
struct TVsopTerm {
    double a;
    double b;
    double c;
};

// Multipliers of the five fundamental arguments, with a sine coefficient and its rate per century.
// The coefficients are in 0.0001 arcsecond, which is why the sum is scaled by 1e-4.
struct TNutationTerm {
    int d;
    int m;
    int mm;
    int f;
    int omega;
    double sine;
    double sineRate;
};

#include "KvCnCalendarSun.inc"

double SumSeries(std::span<const TVsopTerm> terms, double t)
{
    double sum = 0;
    for (const TVsopTerm& term : terms)
        sum += term.a * std::cos(term.b + term.c * t);
    return sum;
}

// Nutation in longitude in arcseconds; t in Julian centuries from J2000.
double NutationInLongitude(double t)
{
    // Angles in degrees, t in Julian centuries.
    const double t2 = t * t, t3 = t2 * t;
    const double elongation = 297.85036 + 445267.111480 * t - 0.0019142 * t2 + t3 / 189474;
    const double sunAnomaly = 357.52772 + 35999.050340 * t - 0.0001603 * t2 - t3 / 300000;
    const double moonAnomaly = 134.96298 + 477198.867398 * t + 0.0086972 * t2 + t3 / 56250;
    const double latitudeArgument = 93.27191 + 483202.017538 * t - 0.0036825 * t2 + t3 / 327270;
    const double node = 125.04452 - 1934.136261 * t + 0.0020708 * t2 + t3 / 450000;
    double sum = 0;
    for (const TNutationTerm& term : NutationInLongitudeTerms) {
        const double argument = term.d * elongation + term.m * sunAnomaly + term.mm * moonAnomaly +
                                term.f * latitudeArgument + term.omega * node;
        // The argument is in degrees and is turned to radians for sin.
        sum += (term.sine + term.sineRate * t) * std::sin(argument / DegreesPerRadian);
    }
    return sum * 1e-4;
}

// The Sun's apparent geocentric longitude in degrees at a Julian ephemeris day (TT): the Earth's VSOP87D
// longitude turned round, moved to the FK5 frame, with nutation and annual aberration.
double ApparentSolarLongitude(double jde)
{
    // Julian millennia from J2000.0, the day 2451545.0.
    const double tau = (jde - 2451545.0) / 365250;
    // Each series is a polynomial in tau: L0 + L1 tau + L2 tau², in radians.
    const double earthLongitude =
        SumSeries(EarthL0, tau) + tau * (SumSeries(EarthL1, tau) + tau * SumSeries(EarthL2, tau));
    const double radius = SumSeries(EarthR0, tau) + tau * SumSeries(EarthR1, tau);
    // tau * 10 turns millennia into the centuries NutationInLongitude takes. -20.4898 / radius is
    // the aberration in arcseconds, with radius in astronomical units.
    const double arcseconds = -0.09033 + NutationInLongitude(tau * 10) - 20.4898 / radius;
    // Adding 180 turns the Earth's heliocentric longitude into the Sun's geocentric one. fmod can
    // leave a negative value, which the next line folds into 0 to 360.
    const double longitude = std::fmod(earthLongitude * DegreesPerRadian + 180 + arcseconds / 3600, 360);
    return longitude < 0 ? longitude + 360 : longitude;
}

// TT - UT in seconds at a decimal year of 1900..2150: the polynomials of Espenak and Meeus (2006).
double DeltaTSeconds(double year)
{
    if (year < 1920) {
        const double t = year - 1900;
        return -2.79 + t * (1.494119 + t * (-0.0598939 + t * (0.0061966 - 0.000197 * t)));
    }
    if (year < 1941) {
        const double t = year - 1920;
        return 21.20 + t * (0.84493 + t * (-0.076100 + 0.0020936 * t));
    }
    if (year < 1961) {
        const double t = year - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (year < 1986) {
        const double t = year - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (year < 2005) {
        const double t = year - 2000;
        return 63.86 + t * (0.3345 + t * (-0.060374 + t * (0.0017275 + t * (0.000651814 + 0.00002373599 * t))));
    }
    if (year < 2050) {
        const double t = year - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    // Reached for 2050 and later; each earlier branch takes the years below its bound.
    const double u = (year - 1820) / 100;
    return -20 + 32 * u * u - 0.5628 * (2150 - year);
}

double ApproximateSolarTermDay(int year, int termNo)
{
    // Years before 1 are moved up by one, so year 0 uses 1 and year -1 uses 0.
    const double y = year <= 0 ? year + 1 : year;
    const double t = y - 100;
    // The termNo factor, 15.218427 days, is the mean spacing of the 24 terms, a year divided by
    // 24.
    const double mean = (365.2423112 - 6.4e-14 * t * t - 3.047e-8 * t) * y + 15.218427 * termNo + 1721050.71301;
    const double x = 0.0003 * y - 0.372781384 - 0.2617913325 * termNo;
    const double eq = (1.945 * std::sin(x) - 0.01206 * std::sin(2 * x)) * (1.048994 - 2.583e-5 * y);
    const double z = 2.313908653 * y - 0.439822951 - 3.0443 * termNo;
    const double small = -0.0018 * std::sin(z);
    // Subtracting day 0's Julian day gives the day of the year with fraction, counted from day 0
    // (the day before 1 January).
    return mean + eq + small - GetDayNumber(static_cast<int>(y), 1, 0) - 1721425;
}

}  // namespace

// The Beijing day of the year with fraction at which the Sun's apparent longitude reaches the term's, found
// from the approximate day by steps of the mean solar motion.
double ComputeApparentSolarTermDay(int year, int termNo)
{
    // Term 1 sits at 285° and each later term 15° on: term 6 gives 360, folded to 0°, and term 24
    // gives 630, folded to 270°.
    const double targetLongitude = std::fmod(285 + 15.0 * (termNo - 1), 360);
    // Julian day (UT) of 0:00 Beijing time on day 0 of the year.
    const double dayZero = GetDayNumber(year, 1, 0) + 1721424.5 - 8.0 / 24;
    const double approximate = ApproximateSolarTermDay(year, termNo);
    // ΔT in days at the approximate decimal year. It is added so the longitude is taken in TT and
    // removed again before returning.
    const double deltaT = DeltaTSeconds(year + approximate / 365.25) / 86400;
    double jde = dayZero + approximate + deltaT;
    for (int step = 0; step < 20; ++step) {
        double behind = targetLongitude - ApparentSolarLongitude(jde);
        // Wraps the gap into -180 to 180, so a target just past 0° is not taken as 360° behind.
        behind -= 360 * std::round(behind / 360);
        // Degrees behind become days at the mean solar motion. The loop stops once a step is under
        // 1e-8 day, or after 20 steps.
        const double days = behind * 365.2422 / 360;
        jde += days;
        if (std::abs(days) < 1e-8)
            break;
    }
    return jde - deltaT - dayZero;
}

namespace {

// What the conversions of one year share, filled once on first use: its term days (with their whole days and
// civil moments), the new moons of its lunation series and the civil date of its lunar new year.
constexpr int NewMoonCount = 15;
// The civil month, day, hour and minute a term day maps to through MomentOfTermDay.
struct TTermMoment {
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};
// Each part has its own once_flag, so filling terms does not wait on new moons. After call_once
// returns, the filled arrays are visible to every caller that went through it and are read without
// locks.
struct TYearCache {
    std::once_flag termsFilled;
    std::array<double, 24> termDays{};
    std::array<double, 24> termFloors{};
    std::array<TTermMoment, 24> termMoments{};
    std::once_flag newMoonsFilled;
    std::array<int, NewMoonCount> newMoonDays{};
    std::once_flag lunarNewYearFilled;
    bool hasLunarNewYear = false;
    int newYearYear = 0;
    int newYearMonth = 0;
    int newYearDay = 0;
};

TYearCache& CacheOfYear(int year)
{
    // No range check here; each caller first checks the year with IsCachedYear or through
    // SolarToLunarMonthDay.
    static std::array<TYearCache, CnLastYear - CnFirstYear + 1> caches;
    return caches[year - CnFirstYear];
}

bool IsCachedYear(int year)
{
    return year >= CnFirstYear && year <= CnLastYear;
}

// The term days of the years from 1901 to 2100, as ComputeApparentSolarTermDay gives them.
constexpr double ApparentTermDays[][24] = {
#include "KvCnCalendarTerms.inc"
};
// One table row per year from ApparentTermsFirstYear through ApparentTermsLastYear.
static_assert(std::size(ApparentTermDays) == ApparentTermsLastYear - ApparentTermsFirstYear + 1);

double SolarTermDayOfYear(int year, int termNo)
{
    // Table years read a stored row for terms 1 to 24. Other term numbers in those years are
    // computed by longitude, and all other years use the approximate formula.
    if (year >= ApparentTermsFirstYear && year <= ApparentTermsLastYear && termNo >= 1 && termNo <= 24)
        return ApparentTermDays[year - ApparentTermsFirstYear][termNo - 1];
    if (year >= ApparentTermsFirstYear && year <= ApparentTermsLastYear)
        return ComputeApparentSolarTermDay(year, termNo);
    return ApproximateSolarTermDay(year, termNo);
}

// The civil moment of a term day of the year: a moment on a month's last day stays on that day (whole days above
// the month's length move on); before 1 January (a 小寒 of the early centuries) it is the last day of the year
// before. Minutes are rounded as a whole, so 59.6 minutes carry into the hour; the last half minute stays on its day.
TTermMoment MomentOfTermDay(int year, double c)
{
    TTermMoment moment;
    // Subtracts whole months while c is past the month's last day: c = 45.3 in January leaves
    // 14.3, 14 February.
    for (moment.month = 1; moment.month < 12 && c >= GetMonthDays(year, moment.month) + 1; ++moment.month)
        c -= GetMonthDays(year, moment.month);
    // A c below 1 means before 1 January: c = 0.5 becomes 31.5, 31 December at 12:00.
    if (c < 1) {
        moment.month = 12;
        c += 31;
    }
    moment.day = static_cast<int>(std::floor(c));
    int minutes = static_cast<int>(CnRound((c - moment.day) * 24 * 60));
    // A fraction of 0.9998 day rounds to 1440 minutes and is held at 1439, which is 23:59.
    if (minutes >= 24 * 60)
        minutes = 24 * 60 - 1;
    moment.hour = minutes / 60;
    moment.minute = minutes % 60;
    return moment;
}

// The terms of a year of the table range, worked out once.
const TYearCache& TermsOfYear(int year)
{
    TYearCache& cache = CacheOfYear(year);
    // Concurrent first callers wait until all 24 terms, floors and moments are stored; TermFloor
    // reads the floors.
    std::call_once(cache.termsFilled, [&] {
        for (int n = 1; n <= 24; ++n) {
            const double c = SolarTermDayOfYear(year, n);
            cache.termDays[n - 1] = c;
            cache.termFloors[n - 1] = std::floor(c);
            cache.termMoments[n - 1] = MomentOfTermDay(year, c);
        }
    });
    return cache;
}

// Floor of GetSolarTermDay.
double TermFloor(int year, int termNo)
{
    if (IsCachedYear(year) && termNo >= 1 && termNo <= 24)
        return TermsOfYear(year).termFloors[termNo - 1];
    return std::floor(GetSolarTermDay(year, termNo));
}

// The day numbers (floors) of the new moons of a year's lunation series, v = -1..13.
std::array<int, NewMoonCount> ComputeNewMoonDays(int year)
{
    // Degrees per radian.
    constexpr double R = 57.29577951308232;
    const double t = (year - 1899.5) / 100;
    // Lunation index counted from 1900, at 12.3685 lunations a year.
    const double k = std::floor((year - 1900) * 12.3685);
    const auto angle = [&](double rate, double a0, double a2, double a3) {
        return 2 * Pi * CnFrac(rate * k) + a0 / R - (a2 / R) * t * t - (a3 / R) * t * t * t;
    };
    const double f = 0.75933 - 0.0002172 * t * t - 1.55e-7 * t * t * t;
    const double m0 = f + 0.53058868 * k - 0.000837 * t + 8.0 / 24 + 0.5;
    const double sa = 0.1734 - 0.000393 * t;
    const double b = 29 * k + 693595;
    const double meanAnomalySun = angle(0.08084821133, 359.2242, 0.0000333, 0.00000347);
    const double meanAnomalyMoon = angle(0.07171366128, 306.0253, -0.0107306, -0.00001236);
    const double latitudeArgument = angle(0.08519585128, 21.2964, 0.0016528, 0.00000239);

    std::array<int, NewMoonCount> days{};
    // Fifteen new moons, one before lunation k to thirteen after, stored at v + 1, so the series
    // spans the whole civil year.
    for (int v = -1; v <= 13; ++v) {
        const double a = meanAnomalySun + 0.507984293 * v;
        const double c = meanAnomalyMoon + 6.73377553 * v;
        const double g = latitudeArgument + 6.818486628 * v;
        const double s = m0 + 1.53058868 * v + sa * std::sin(a) - 0.4068 * std::sin(c) + 0.0021 * std::sin(2 * a) +
                         0.0161 * std::sin(2 * c) + 0.0104 * std::sin(2 * g) - 0.0074 * std::sin(a - c) -
                         0.0051 * std::sin(a + c);
        // The steps 28 * v here and 1.53058868 * v in s add up to the mean lunation of 29.53058868
        // days per v.
        days[v + 1] = static_cast<int>(std::floor(b + 28 * v + s));
    }
    return days;
}

std::array<int, NewMoonCount> NewMoonDaysOfYear(int year)
{
    // Outside the cached range the series is computed on every call. Inside it, the cached array
    // is returned by value.
    if (!IsCachedYear(year))
        return ComputeNewMoonDays(year);
    TYearCache& cache = CacheOfYear(year);
    std::call_once(cache.newMoonsFilled, [&] { cache.newMoonDays = ComputeNewMoonDays(year); });
    return cache.newMoonDays;
}

bool IsInDateSpan(int year, int month, int day, int fromMonth, int fromDay, int toMonth, int toDay)
{
    // Both ends are included, and both bounds are taken in the date's own year.
    return CompareSolarDate(year, month, day, year, fromMonth, fromDay) >= 0 &&
           CompareSolarDate(year, month, day, year, toMonth, toDay) <= 0;
}

// The solar-term month (1 begins at 立春, 11 at 大雪, 12 at 小寒) and the stem-branch year it belongs to.
void AdjustToSolarMonth(int year, int month, int day, int& solarYear, int& solarMonth)
{
    const int dayOfYear = GetDayOfYear(year, month, day);
    // Terms count from 小寒 = 1, so term 3 is 立春. Days before 立春 belong to the stem-branch year
    // before: month 12 from 小寒 on, month 11 before it.
    if (dayOfYear < TermFloor(year, 3)) {
        solarYear = year - 1;
        solarMonth = dayOfYear < TermFloor(year, 1) ? 11 : 12;
        return;
    }
    solarYear = year;
    solarMonth = 1;
    for (int i = 2; i <= 12; ++i) {
        // Term 2i + 1 opens month i: i = 2 is term 5, 惊蛰. The loop stops at the first term still
        // ahead.
        if (dayOfYear < TermFloor(year, 2 * i + 1))
            break;
        solarMonth = i;
    }
}

int GetYearDays(int year, int dayOfYear)
{
    // With no year 0, year 1 starts at 0 and year 0 at 0 too, while negative years count back by
    // 365.
    return year > 0 ? 365 * (year - 1) + dayOfYear : 365 * year + dayOfYear;
}

int GetLeapDayCount(int year, int month, int day)
{
    // Years before 1 give -((3 - year) / 4): -1 gives -1, -5 gives -2.
    if (year < 0)
        return -((3 - year) / 4);
    int gregorianDrop = 0;
    if (GetCalendarKind(year, month, day) == 2)
        gregorianDrop = year <= 1700 ? 10 : (year - 1701) / 100 + 11 - (year - 1601) / 400;
    return (year - 1) / 4 - gregorianDrop;
}

}  // namespace

int GetCalendarKind(int year, int month, int day)
{
    // 1 is the Julian rule, 0 the days 1582-10-05 to 1582-10-14, and 2 the Gregorian rule.
    if (year < 1582 || (year == 1582 && month < 10) || (year == 1582 && month == 10 && day <= 4))
        return 1;
    if (year == 1582 && month == 10 && day <= 14)
        return 0;
    return 2;
}

bool IsCnLeapYear(int year)
{
    if (GetCalendarKind(year, 1, 1) == 2)
        return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (year >= 0)
        return year % 4 == 0;
    // Julian years before 1 leap at -1, -5, -9 and so on, since no year 0 comes between them and
    // year 4.
    return (year - 3) % 4 == 0;
}

int GetMonthDays(int year, int month)
{
    switch (month) {
    case 2:
        return IsCnLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    default:
        return 0;
    }
}

int GetDayOfYear(int year, int month, int day)
{
    // Days of the months before, in a common year; February's 29th day follows IsCnLeapYear.
    static constexpr int DaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    // The clamp keeps any month's index inside the table; the day is not checked. 1 March of a
    // leap year gives 1 + 59 + 1 = 61.
    const int monthsBefore = std::clamp(month - 1, 0, 12);
    return day + DaysBefore[monthsBefore] + (monthsBefore >= 2 && IsCnLeapYear(year) ? 1 : 0);
}

int GetDayNumber(int year, int month, int day)
{
    const int y = year - 1;
    const int dayOfYear = GetDayOfYear(year, month, day);
    // Day 0 is allowed and gives the number of the day before 1 January, which the term code uses
    // as the year's origin. The dropped days of 1582 give 0.
    switch (GetCalendarKind(year, month, day)) {
    case 1:
        return dayOfYear + 365 * y + y / 4 - 2;
    case 2:
        return dayOfYear + 365 * y + y / 4 - y / 100 + y / 400;
    default:
        return 0;
    }
}

bool DecodeDayNumber(int dayNumber, int& year, int& month, int& day)
{
    // Negative numbers are refused and left to DecodeAnyDayNumber's search.
    if (dayNumber < 0)
        return false;
    if (dayNumber <= LastJulianDayNumber)
        JulianFromJdn(dayNumber + JdnOfDayZero, year, month, day);
    else
        GregorianFromJdn(dayNumber + JdnOfDayZero, year, month, day);
    return true;
}

int CompareSolarDate(int y1, int m1, int d1, int y2, int m2, int d2)
{
    if (y1 != y2)
        return y1 > y2 ? 1 : -1;
    if (m1 != m2)
        return m1 > m2 ? 1 : -1;
    if (d1 != d2)
        return d1 > d2 ? 1 : -1;
    return 0;
}

// A leap month sorts after the ordinary month of the same number.
int CompareLunarDate(int y1, int m1, int d1, bool leap1, int y2, int m2, int d2, bool leap2)
{
    if (y1 != y2)
        return y1 > y2 ? 1 : -1;
    if (m1 != m2)
        return m1 > m2 ? 1 : -1;
    if (leap1 != leap2)
        return leap1 ? 1 : -1;
    if (d1 != d2)
        return d1 > d2 ? 1 : -1;
    return 0;
}

double GetSolarTermDay(int year, int termNo)
{
    const bool apparent = year >= ApparentTermsFirstYear && year <= ApparentTermsLastYear;
    // A term before or after the year's 24 is the neighbouring year's, counted from this year's day 0.
    if (apparent && termNo > 24)
        return GetSolarTermDay(year + 1, termNo - 24) + GetDayOfYear(year, 12, 31);
    if (apparent && termNo < 1)
        return GetSolarTermDay(year - 1, termNo + 24) - GetDayOfYear(year - 1, 12, 31);
    // Outside the table years, the formula takes any term number directly.
    if (!IsCachedYear(year) || termNo < 1 || termNo > 24)
        return SolarTermDayOfYear(year, termNo);
    return TermsOfYear(year).termDays[termNo - 1];
}

bool GetSolarTermMoment(int year, int termIndex, int& month, int& day, int& hour, int& minute)
{
    // Indexes 0 to 23 stand for term numbers 1 to 24.
    if (termIndex < 0 || termIndex > 23)
        return false;
    const TTermMoment moment = IsCachedYear(year) ? TermsOfYear(year).termMoments[termIndex]
                                                  : MomentOfTermDay(year, GetSolarTermDay(year, termIndex + 1));
    month = moment.month;
    day = moment.day;
    hour = moment.hour;
    minute = moment.minute;
    return true;
}

int GetLeapMonthCode(int year)
{
    // -1 outside the table, 0 for a year with no leap month.
    if (year < CnFirstYear || year > CnLastYear)
        return -1;
    return CodeValue(CnLeapMonthCodes[year - CnFirstYear]);
}

int GetLeapMonthTotal(int year)
{
    // Year 0 has no slot of its own and shares year -1's total. Positive years sit one index lower
    // because of that.
    if (year == 0)
        year = -1;
    if (year < CnFirstYear || year > CnLastYear)
        return -1;
    return CnLeapMonthTotals[year < 0 ? year - CnFirstYear : year - CnFirstYear - 1];
}

// The lunar day, 1 to 30, counted from the last new moon of the year's series at most 29 days
// back. It is 0 if no new moon of the series is that close.
double GetLunarDay(int year, int month, int day)
{
    const int dayNumber = GetDayNumber(year, month, day);
    double lunarDay = 0;
    // A later new moon overrides an earlier one.
    for (const int newMoonDay : NewMoonDaysOfYear(year)) {
        const int elapsed = dayNumber - newMoonDay;
        if (elapsed >= 0 && elapsed <= 29)
            lunarDay = elapsed + 1;
    }

    // Fixed one-day shifts: 1924-03-05 to 04-03 one day on, wrapping 31 to 1; 2018-11-07 to 12-06
    // one day back, wrapping 0 to 30.
    if (year == 1924 && IsInDateSpan(year, month, day, 3, 5, 4, 3)) {
        lunarDay += 1;
        if (lunarDay == 31)
            lunarDay = 1;
    }
    if (year == 2018 && IsInDateSpan(year, month, day, 11, 7, 12, 6)) {
        lunarDay -= 1;
        if (lunarDay == 0)
            lunarDay = 30;
    }
    return lunarDay;
}

double GetLunarMonth(int year, int month, int day)
{
    const double lunarDay = GetLunarDay(year, month, day);
    double n = CnRound((GetDayNumber(year, month, day) - GetDayNumber(-849, 1, 21) - lunarDay) / 29.530588) -
               GetLeapMonthTotal(year);
    // These corrections add up: a year at or below -722 collects +1 -1 +1 -1 +1 +2 +1 = +4 before
    // the -3 below.
    if (year <= 240)
        n += 1;
    if (year <= 237)
        n -= 1;
    if (year < 24)
        n += 1;
    if (year < 9)
        n -= 1;
    if (year <= -255)
        n += 1;
    if (year <= -256)
        n += 2;
    if (year <= -722)
        n += 1;
    n -= 3;

    double mon = CnRound(CnModulo(n, 12) + 1);
    // A January date before that month's lunar 1st, whose month number equals last year's leap
    // code, is still in last year's leap month. The result is returned negative.
    if (GetLeapMonthCode(year - 1) == mon && month == 1 && day < lunarDay)
        return -mon;
    const int code = GetLeapMonthCode(year);
    if (code == mon) {
        // In January or February, with a code other than 12, the date is taken as the ordinary
        // month after the code; otherwise it is the leap month itself.
        if ((month == 1 || month == 2) && code != 12)
            return mon + 1;
        return -mon;
    }
    // Months after this year's leap month count one higher; the line below folds 13 back to 1.
    if (code > mon || (month < mon && code > 0))
        mon += 1;
    return CnRound(CnModulo(mon - 1, 12) + 1);
}

bool SolarToLunarMonthDay(int year, int month, int day, int& lunarMonth, int& lunarDay, bool& isLeapMonth)
{
    if (year < CnFirstYear || year > CnLastYear || !IsValidCivilDate(year, month, day))
        return false;
    lunarDay = static_cast<int>(std::floor(GetLunarDay(year, month, day)));
    // The sign carries the leap flag: -4 means leap month 4.
    const int m = static_cast<int>(std::floor(GetLunarMonth(year, month, day)));
    isLeapMonth = m < 0;
    lunarMonth = std::abs(m);
    return true;
}

bool SolarToLunar(int year, int month, int day, int& lunarYear, int& lunarMonth, int& lunarDay, bool& isLeapMonth)
{
    if (!SolarToLunarMonthDay(year, month, day, lunarMonth, lunarDay, isLeapMonth))
        return false;
    TYearCache& cache = CacheOfYear(year);
    // The civil year's lunar new year is found once by LunarToSolar and shared. If that search
    // fails, every date of the year keeps the civil year as its lunar year.
    std::call_once(cache.lunarNewYearFilled, [&] {
        cache.hasLunarNewYear =
            LunarToSolar(year, 1, 1, false, cache.newYearYear, cache.newYearMonth, cache.newYearDay);
    });
    lunarYear = year;
    if (cache.hasLunarNewYear &&
        CompareSolarDate(year, month, day, cache.newYearYear, cache.newYearMonth, cache.newYearDay) < 0)
        lunarYear = year - 1;
    return true;
}

bool LunarToSolar(int lunarYear, int lunarMonth, int lunarDay, bool isLeapMonth, int& year, int& month, int& day)
{
    // A leap request is refused unless the month is the year's leap month. max turns the -1 of
    // years outside the table into 0.
    if (isLeapMonth && std::max(GetLeapMonthCode(lunarYear), 0) != lunarMonth)
        return false;

    enum class Direction { None, Up, Down };
    int lo = GetDayNumber(lunarYear, 1, 1);
    // The search runs from 1 January of lunarYear to 31 December of the next year, covering any
    // day of that lunar year.
    int hi = GetDayNumber(lunarYear + 1, 12, 31);
    int guessYear = lunarYear;
    int previousMonth = 0;
    Direction direction = Direction::None;
    bool bump = false;
    for (int steps = 1; hi > lo; ++steps) {
        // Gives up after 100 probes instead of looping on a range that does not narrow.
        if (steps > 100)
            return false;
        // A plain midpoint never reaches hi once the bounds are adjacent. bump then adds one, so
        // the next probe is hi itself.
        const int mid = (lo + hi) / 2 + (bump ? 1 : 0);
        if (hi - lo == 1)
            bump = true;

        int y = 0, m = 0, d = 0;
        DecodeAnyDayNumber(mid, y, m, d);
        int probeMonth = 0, probeDay = 0;
        bool probeLeap = false;
        int order = 0;
        if (SolarToLunarMonthDay(y, m, d, probeMonth, probeDay, probeLeap)) {
            // The probes carry no lunar year, so one is tracked instead. A month drop after moving
            // up means a lunar new year was crossed, and a rise after moving down means one was
            // crossed backward.
            if (direction == Direction::Up && probeMonth < previousMonth)
                ++guessYear;
            else if (direction == Direction::Down && probeMonth > previousMonth)
                --guessYear;
            order = CompareLunarDate(guessYear, probeMonth, probeDay, probeLeap, lunarYear, lunarMonth, lunarDay,
                                     isLeapMonth);
        } else {
            // Beyond the table: later past its end, earlier before its start.
            order = y > CnLastYear ? 1 : -1;
            // Keeps the last month, so a probe beyond the table cannot look like a year change on
            // the next step.
            probeMonth = previousMonth;
        }

        if (order == 0) {
            year = y;
            month = m;
            day = d;
            return true;
        }
        if (order < 0) {
            lo = mid;
            direction = Direction::Up;
        } else {
            hi = mid;
            direction = Direction::Down;
        }
        previousMonth = probeMonth;
    }
    return false;
}

std::string GetStemBranchName(int index)
{
    return index >= 0 && index < 60 ? StemBranchNames()[index] : std::string();
}

std::string GetAnimalName(int index)
{
    return index >= 0 && index < 12 ? AnimalNames[index] : "";
}

std::string GetSolarTermName(int index)
{
    return index >= 0 && index < 24 ? SolarTermNames[index] : "";
}

std::string GetSignName(int index)
{
    return index >= 0 && index < 12 ? SignNames[index] : "";
}

std::string GetLunarDayName(int day)
{
    if (day < 1 || day > 30)
        return "";
    // 10, 20 and 30 get their own prefixes (初十, 二十, 三十). Other days join the prefix for the tens
    // with the digit: 11 gives 十一 and 23 gives 廿三.
    if (day == 10)
        return std::string(DayPrefixes[0]) + DigitNames[9];
    if (day == 20)
        return std::string(DayPrefixes[4]) + DigitNames[9];
    if (day == 30)
        return std::string(DayPrefixes[5]) + DigitNames[9];
    return std::string(DayPrefixes[day / 10]) + DigitNames[day % 10 - 1];
}

int CombineStemBranch(int stem, int branch)
{
    // Stem and branch must share parity, since index % 10 and index % 12 always do.
    if (stem < 0 || stem > 9 || branch < 0 || branch > 11 || stem % 2 != branch % 2)
        return -1;
    // Tries stem, stem + 10, and so on until the branch fits: stem 2 with branch 0 stops at 12,
    // 丙子.
    for (int index = stem; index < stem + 70; index += 10) {
        if (index % 12 == branch)
            return index;
    }
    return -1;
}

bool SplitStemBranch(int index, int& stem, int& branch)
{
    if (index < 0 || index > 59) {
        stem = branch = -1;
        return false;
    }
    stem = index % 10;
    branch = index % 12;
    return true;
}

int GetYearStemBranch(int year)
{
    // Year 4 gives 0, 甲子. Years before 1 take one more off, so -1 gives 56 and 1 gives 57, with no
    // gap where year 0 would be. 2024 gives 40, 甲辰.
    return PositiveModulo(year > 0 ? year - 4 : year - 3, 60);
}

int GetYearBranch(int year)
{
    return PositiveModulo(year > 0 ? year - 4 : year - 3, 12);
}

int GetDateYearStemBranch(int year, int month, int day)
{
    // Before 立春, term 3, the date takes the year before's stem and branch.
    if (GetDayOfYear(year, month, day) < TermFloor(year, 3))
        return GetYearStemBranch(year - 1);
    return GetYearStemBranch(year);
}

int GetMonthStemBranch(int year, int month, int day)
{
    int solarYear = 0, solarMonth = 0;
    AdjustToSolarMonth(year, month, day, solarYear, solarMonth);
    // First month's stem by the year's stem: 甲己 丙, 乙庚 戊, 丙辛 庚, 丁壬 壬, 戊癸 甲.
    const int yearStem = GetYearStemBranch(solarYear) % 10;
    const int firstStem = ((yearStem % 5) * 2 + 2) % 10;
    const int stem = (firstStem + (solarMonth - 1) % 10) % 10;
    // Month 1 takes branch 2, 寅; month 11 takes branch 0, 子; month 12 takes branch 1, 丑.
    const int branch = (solarMonth + 1) % 12;
    return CombineStemBranch(stem, branch);
}

int GetDayStemBranch(int year, int month, int day)
{
    // Days before the date plus the leap days, offset by 12: 2000-01-01 gives 729636 + 486 + 12 =
    // 730134, whose remainder mod 60 is 54.
    const int cycleDays = GetYearDays(year, GetDayOfYear(year, month, day)) + GetLeapDayCount(year, month, day);
    return PositiveModulo(cycleDays + 12, 60);
}

int GetSignIndex(int month, int day)
{
    // Before 20 January the sign stays 9. From each start day the index becomes (i + 10) % 12, so
    // 1-20 gives 10 and 3-21 gives 0, the first of SignNames.
    const int value = month * 100 + day;
    int sign = 9;
    for (int i = 0; i < 12 && value >= SignStartDays[i]; ++i)
        sign = (i + 10) % 12;
    return sign;
}

}  // namespace KvCnCalendar
