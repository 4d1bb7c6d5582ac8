#pragma once
// The units of the report engine. Reports are described and laid out in millimetres; text is
// measured and painted at a fixed resolution of 720 dots per inch (a tenth of a point) whatever
// the screen or printer, so a layout comes out the same on every machine and every device.
namespace zavra::report {

inline constexpr double kMmPerInch = 25.4;
inline constexpr double kLayoutDpi = 720.0;
inline constexpr double kUnitsPerMm = kLayoutDpi / kMmPerInch;

constexpr double pointsToMm(double points) {
    return points * kMmPerInch / 72.0;
}
constexpr double mmToUnits(double mm) {
    return mm * kUnitsPerMm;
}
constexpr double unitsToMm(double units) {
    return units / kUnitsPerMm;
}

} // namespace zavra::report
