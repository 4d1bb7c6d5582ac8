#pragma once
// Oracle NUMBER behaviour on doubles: rounding and truncation on the decimal value (2.675 rounds
// to 2.68, as Oracle's decimal numbers do), the implicit number-to-text conversion ("5" for 5.0,
// ".5" for 0.5), TO_NUMBER, and TO_CHAR with a number format model ('09' gives a blank sign
// position and two digits: " 01"; 'FM990D00', '999,990.00', 'S9', '9MI', '$9' ...).
// Pure; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace zavra::db::sql {

class OracleNumber {
public:
    // ROUND(x, digits) and TRUNC(x, digits); digits may be negative.
    static double round(double value, int digits);
    static double truncate(double value, int digits);

    // The result of arithmetic on doubles as Oracle's decimal NUMBER gives it. `magnitude` is the
    // largest operand of a sum or difference (the result itself for a product or quotient): a
    // result within two units in the last place of that magnitude from a decimal of 15 significant
    // digits at that magnitude is that decimal (0.1 + 0.2 is 0.3, 1.15 - 1 is 0.15); any other
    // value (2/3) is kept as it is.
    static double normalize(double value, double magnitude = 0);

    // The text Oracle gives a number where text is needed.
    static std::string text(double value);

    // TO_NUMBER: blanks around, an optional sign, digits with one '.', an optional exponent.
    // nullopt when the text is not a number.
    static std::optional<double> parse(std::string_view text);

    // TO_CHAR(value, model). ORA-01481 for a model it cannot read; a value too wide for the model
    // gives '#' in every position, as Oracle does.
    static std::string format(double value, std::string_view model);
};

} // namespace zavra::db::sql
