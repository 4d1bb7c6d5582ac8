/*
 * Rounds, truncates, normalizes, reads and formats numbers the way Oracle does, working on
 * doubles. Rounding and formatting go through Decimal, which turns a double into its shortest
 * decimal digits, cuts or rounds those digits as text and reads the result back. Working on digits
 * avoids the binary error of scaling by powers of ten, so 2.675 rounded to two places gives 2.68.
 * text writes Oracle's canonical form, parse reads a plain decimal literal, and format applies a
 * number format model.
 */
#include "platform/db/sql/OracleNumber.h"

#include "platform/db/sql/OracleErrors.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zavra::db::sql {

namespace {

// A double as decimal digits: value = 0.DIGITS x 10^point, with a sign.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading zeros; empty for zero
    // point counts the digits before the decimal point. 123.4 is digits 1234 with point 3, and
    // 0.05 is digits 5 with point -1.
    int point = 0;

    // Zero, NaN and infinities all become the empty digit string, that is, zero.
    static Decimal of(double v) {
        Decimal d;
        if (v == 0 || !std::isfinite(v))
            return d;
        d.negative = v < 0;
        char buf[64];
        // This gives the shortest round-trip scientific text, such as 1.2345e+03 for 1234.5. The
        // mantissa without its dot becomes digits, and the exponent plus one becomes point.
        auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
        std::string s(buf, r.ptr);
        size_t e = s.find('e');
        int exp = std::stoi(s.substr(e + 1));
        for (size_t i = 0; i < e; ++i)
            if (s[i] != '.')
                d.digits += s[i];
        // Trailing zeros are dropped so that digits holds only significant digits: 100 becomes
        // digits 1 with point 3.
        while (!d.digits.empty() && d.digits.back() == '0')
            d.digits.pop_back();
        d.point = exp + 1;
        return d;
    }

    // Keeps `fraction` digits after the point, rounding half away from zero or cutting.
    void limit(int fraction, bool roundHalfUp) {
        // keep is how many leading digits stay. For 1234.5 (point 4) with fraction 0, keep is 4
        // and the digit '5' decides the rounding.
        long keep = static_cast<long>(point) + fraction;
        if (keep >= static_cast<long>(digits.size()))
            return;
        // A negative keep puts the cut more than one place left of the first digit, so the value
        // is under half a unit and becomes zero: ROUND(500, -4) is 0.
        if (keep < 0) {
            digits.clear();
            return;
        }
        bool up = roundHalfUp && digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        // Carry: trailing 9s become 0 and the next digit goes up. If every digit was 9, a leading
        // 1 is added and point grows, so 9.96 rounded to one place becomes 10.
        if (up) {
            long i = keep - 1;
            while (i >= 0 && digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
                --i;
            }
            if (i < 0) {
                digits.insert(0, 1, '1');
                ++point;
            } else {
                ++digits[static_cast<size_t>(i)];
            }
        }
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
    }

    double value() const {
        if (digits.empty())
            return 0.0;
        // The value is rebuilt as decimal text such as 0.1235e2, and from_chars picks the nearest
        // double.
        std::string s = (negative ? "-0." : "0.") + digits + "e" + std::to_string(point);
        double v = 0;
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    }

    // Returns the digits before the point, zero-padded when point lies past the last stored digit.
    // Digits 12 with point 4 gives 1200, and a value below 1 gives an empty string.
    std::string integerDigits() const {
        if (point <= 0)
            return "";
        std::string s = digits.substr(0, std::min<size_t>(digits.size(), static_cast<size_t>(point)));
        s.append(static_cast<size_t>(point) - s.size(), '0');
        return s;
    }

    // Returns exactly count digits after the point, zero-filled: digits 5, point -1 and count 3
    // give 050.
    std::string fractionDigits(int count) const {
        std::string s;
        for (int k = 0; k < count; ++k) {
            long idx = static_cast<long>(point) + k;
            s += idx >= 0 && idx < static_cast<long>(digits.size()) ? digits[static_cast<size_t>(idx)] : '0';
        }
        return s;
    }
};

// Only finite values are adjusted, and a negative zero from rounding a small negative value comes
// back as 0.
double adjust(double value, int digits, bool roundHalfUp) {
    if (!std::isfinite(value))
        return value;
    Decimal d = Decimal::of(value);
    d.limit(digits, roundHalfUp);
    double v = d.value();
    return v == 0 ? 0.0 : v;
}

} // namespace

double OracleNumber::round(double value, int digits) { return adjust(value, digits, true); }

double OracleNumber::truncate(double value, int digits) { return adjust(value, digits, false); }

// Snaps a value whose last bits are binary noise to the nearest decimal with 15 significant digits
// of the larger of value and magnitude. For example, 0.1 + 0.2 becomes 0.3.
double OracleNumber::normalize(double value, double magnitude) {
    const double m = std::max(std::fabs(magnitude), std::fabs(value));
    // Integers, non-finite values and values whose larger magnitude lies outside 1e-8 to 1e15 are
    // returned unchanged.
    if (!std::isfinite(value) || m < 1e-8 || m >= 1e15 || value == std::trunc(value))
        return value;
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int exponent = static_cast<int>(std::floor(std::log10(m)));
    const int scale = 14 - exponent; // 15 significant digits of m; 1e-8 <= m < 1e15 keeps it in 0..22
    if (scale < 0 || scale > 22)
        return value;
    const double p = powers[scale]; // exact: the quotient below is the nearest double of the decimal
    const double decimal = std::nearbyint(value * p) / p;
    const double ulp = std::nextafter(m, HUGE_VAL) - m;
    // The snapped value is used only if it moves the value by at most two units in the last place
    // of m. So 0.123456789012345678, whose nearest 15-digit decimal is farther away, stays as it
    // is.
    return std::fabs(decimal - value) <= 2 * ulp ? decimal : value;
}

std::string OracleNumber::text(double value) {
    if (!std::isfinite(value))
        return value > 0 ? "~" : value < 0 ? "-~" : "0"; // Oracle's text of its infinities
    if (value == 0)
        return "0";
    char buf[512];
    double a = std::fabs(value);
    std::to_chars_result r;
    // Magnitudes from 1e-30 up to 1e40 are written in full fixed notation, and all others in
    // scientific notation.
    if (a >= 1e-30 && a < 1e40)
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    else
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    // Oracle drops the zero before the point, so 0.25 becomes .25 and -0.25 becomes -.25.
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    return s;
}

std::optional<double> OracleNumber::parse(std::string_view t) {
    size_t b = 0, e = t.size();
    // Spaces, tabs and line breaks around the text are ignored. What remains must be an optional
    // sign, digits with an optional point, and an optional exponent that has at least one digit.
    while (b < e && (t[b] == ' ' || t[b] == '\t' || t[b] == '\n' || t[b] == '\r'))
        ++b;
    while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t' || t[e - 1] == '\n' || t[e - 1] == '\r'))
        --e;
    std::string s(t.substr(b, e - b));
    bool negative = false;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    size_t start = i;
    int digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    // At least one digit is needed, so '.' and '-' alone fail while '.5' and '5.' are accepted.
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        size_t expStart = k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9')
            ++k;
        if (k == expStart)
            return std::nullopt;
        i = k;
    }
    if (i != s.size())
        return std::nullopt;
    // from_chars takes no leading '+' and needs digits around the point, so the sign was read
    // separately. '.5' becomes 0.5, '5.' becomes 5, and '5.e3' becomes 5e3.
    std::string body = s.substr(start);
    if (body.front() == '.')
        body.insert(0, 1, '0');
    if (body.size() > 1 && body.back() == '.')
        body.pop_back();
    size_t dotE = body.find(".e");
    if (dotE == std::string::npos)
        dotE = body.find(".E");
    if (dotE != std::string::npos)
        body.erase(dotE, 1);
    double v = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), v);
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)
        return std::nullopt;
    return negative ? -v : v;
}

// Letters in the model are upper-cased. FM, a leading S, a leading $ and a trailing MI or S are
// taken off first. What remains may hold only 9, 0, a single '.' or D, and ',' or G before the
// point; anything else raises ORA-01481.
std::string OracleNumber::format(double value, std::string_view model) {
    std::string m;
    for (char c : model)
        m += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    bool fm = false;
    if (m.rfind("FM", 0) == 0) {
        fm = true;
        m.erase(0, 2);
    }
    bool signLead = false, signTrail = false, minusTrail = false, dollar = false;
    if (!m.empty() && m.front() == 'S') {
        signLead = true;
        m.erase(0, 1);
    }
    if (!m.empty() && m.front() == '$') {
        dollar = true;
        m.erase(0, 1);
    }
    if (m.size() >= 2 && m.compare(m.size() - 2, 2, "MI") == 0) {
        minusTrail = true;
        m.erase(m.size() - 2);
    } else if (!signLead && !m.empty() && m.back() == 'S') {
        signTrail = true;
        m.erase(m.size() - 1);
    }
    std::string intPattern, fracPattern;
    bool seenPoint = false;
    for (char c : m) {
        if (c == '.' || c == 'D') {
            if (seenPoint)
                raiseOracleError(1481);
            seenPoint = true;
        } else if (c == '9' || c == '0') {
            (seenPoint ? fracPattern : intPattern) += c;
        } else if ((c == ',' || c == 'G') && !seenPoint) {
            intPattern += ',';
        } else {
            raiseOracleError(1481);
        }
    }
    int intDigits = 0;
    for (char c : intPattern)
        intDigits += c != ',' ? 1 : 0;
    const int fracDigits = static_cast<int>(fracPattern.size());
    // A model with no digit, or one that starts with a group separator, also raises ORA-01481.
    if (intDigits + fracDigits == 0 || (!intPattern.empty() && intPattern.front() == ','))
        raiseOracleError(1481);

    // On overflow the result is all '#': the model length, plus one for the sign, plus one for
    // '$'. So 1234 with '999' gives '####'.
    const size_t width = m.size() + (dollar ? 1 : 0) + 1;
    if (!std::isfinite(value))
        return std::string(width, '#');
    Decimal d = Decimal::of(value);
    d.limit(fracDigits, true);
    const bool negative = d.negative && !d.digits.empty();
    std::string intStr = d.integerDigits();
    if (static_cast<int>(intStr.size()) > intDigits)
        return std::string(width, '#');
    // A value below 1 with no decimal places prints 0 so the field is not blank.
    if (intStr.empty() && fracDigits == 0)
        intStr = "0";

    // Integer field, digits right-aligned; zeros from the first '0' of the model on.
    const size_t firstZero = intPattern.find('0');
    std::string field(intPattern.size(), ' ');
    int k = 0; // digit position from the right
    // Digits fill from the right. Places without a digit stay blank unless they lie at or after
    // the first '0' of the model, so 5 with '9909' gives '  05'.
    for (size_t p = intPattern.size(); p-- > 0;) {
        if (intPattern[p] == ',')
            continue;
        if (k < static_cast<int>(intStr.size()))
            field[p] = intStr[intStr.size() - 1 - static_cast<size_t>(k)];
        else if (firstZero != std::string::npos && p >= firstZero)
            field[p] = '0';
        ++k;
    }
    // A group separator prints only when some digit lies to its left, so 5 with '9,999' shows a
    // blank there instead of a stray comma.
    for (size_t p = 0; p < intPattern.size(); ++p) {
        if (intPattern[p] != ',')
            continue;
        bool digitLeft = false;
        for (size_t q = 0; q < p; ++q)
            digitLeft = digitLeft || (intPattern[q] != ',' && field[q] != ' ');
        field[p] = digitLeft ? ',' : ' ';
    }
    std::string body = field;
    if (seenPoint) {
        std::string frac = d.fractionDigits(fracDigits);
        // FM drops trailing fraction zeros only where the model has 9, never where it has 0. So
        // 1.5 gives 1.5 with 'FM9.99' and 1.50 with 'FM9.00'.
        if (fm) {
            size_t keep = frac.size();
            while (keep > 0 && fracPattern[keep - 1] == '9' && frac[keep - 1] == '0')
                --keep;
            frac.resize(keep);
        }
        body += '.' + frac;
    }
    size_t first = body.find_first_not_of(' ');
    if (first == std::string::npos)
        first = body.size();
    // The '$' and a leading sign go just before the first printed character, not at the left edge
    // of the field.
    if (dollar)
        body.insert(first, 1, '$');

    std::string out;
    if (signLead) {
        body.insert(first, 1, negative ? '-' : '+');
        out = body;
    } else if (signTrail) {
        out = body + (negative ? '-' : '+');
    } else if (minusTrail) {
        out = body + (negative ? '-' : ' ');
    } else {
        // With no sign element, one blank is reserved at the left, and a minus overwrites the
        // place just before the number. So -5 with '999' gives '  -5'.
        out = " " + body;
        if (negative)
            out[first] = '-';
    }
    // FM then strips the leading and trailing blanks left by padding and the sign slot.
    if (fm) {
        size_t b = out.find_first_not_of(' ');
        size_t e = out.find_last_not_of(' ');
        out = b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
    }
    return out;
}

} // namespace zavra::db::sql
