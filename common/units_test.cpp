/*
 * Checks wavelengths, unit texts and the single precision of the shared constants, with expected
 * values written out as numbers.
 */
#include "units.hpp"

#include <gtest/gtest.h>

#include "run.hpp"

namespace horn {
namespace {

TEST(Units, WavelengthInTheChosenUnit) {
    EXPECT_FLOAT_EQ(static_cast<float>(wavelength(10, 3)), 29.97925f);
    // At 11.80285 GHz the wavelength is one inch, so the inch factor is tested against 1.
    EXPECT_NEAR(wavelength(11.80285, 1), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(static_cast<float>(wavelength(10, 5)), 0.02997925f);
    EXPECT_EQ(wavelength(10, 3), sp(wavelength(10, 3)));  // stored in single precision
    EXPECT_FLOAT_EQ(static_cast<float>(wavelengthInches(10)), 1.180285f);
}

TEST(Units, UnitTexts) {
    EXPECT_EQ(unitText(1), " in");
    EXPECT_EQ(unitText(2), " ft");
    EXPECT_EQ(unitText(3), " mm");
    EXPECT_EQ(unitText(4), " cm");
    EXPECT_EQ(unitText(5), " m ");
    try {
        // 6 and 0 lie just outside the valid range on either side, and both must throw.
        unitText(6);
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "length units answer 6 is not one of 1 to 5");
    }
    EXPECT_THROW(unitText(0), RunError);
}

TEST(Units, SinglePrecisionConstants) {
    EXPECT_EQ(kPi, static_cast<double>(3.1415927f));
    EXPECT_EQ(kDegToRad, static_cast<double>(static_cast<float>(kPi / 180.0)));
}

}  // namespace
}  // namespace horn
