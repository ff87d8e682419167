// SPDX-License-Identifier: GPL-3.0-or-later
// The battery charge read from a power-supply class folder laid out as the kernel lays it out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/power.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

// Each case builds one subfolder per supply, holding the files given, and passes the parent folder
// to BATTERYLIFE; only supplies whose type reads Battery count, one with scope Device is skipped,
// BAT0 is taken over BAT1, a missing or non-numeric capacity gives kBatteryUnknown, and 150 comes
// back unchanged.
TEST(Power, BatteryLifeReadsTheFirstBatteryOfTheSystem) {
    using Supplies = std::map<std::string, std::map<std::string, std::string>>;  // supply -> file -> text
    const struct {
        const char* name;
        Supplies supplies;
        int charge;
    } cases[] = {
        {"one battery", {{"BAT0", {{"type", "Battery\n"}, {"capacity", "85\n"}}}}, 85},
        {"mains only", {{"AC", {{"type", "Mains\n"}, {"online", "1\n"}}}}, kBatteryUnknown},
        {"no supplies at all", {}, kBatteryUnknown},
        {"mains and battery", {{"AC", {{"type", "Mains\n"}}}, {"BAT1", {{"type", "Battery\n"}, {"capacity", "40\n"}}}}, 40},
        {"the main battery first",
         {{"BAT1", {{"type", "Battery\n"}, {"capacity", "10\n"}}}, {"BAT0", {{"type", "Battery\n"}, {"capacity", "99\n"}}}}, 99},
        {"a battery without a charge", {{"BAT0", {{"type", "Battery\n"}}}}, kBatteryUnknown},
        {"a charge that is no number", {{"BAT0", {{"type", "Battery\n"}, {"capacity", "full\n"}}}}, kBatteryUnknown},
        {"passed on as delivered", {{"BAT0", {{"type", "Battery\n"}, {"capacity", "150\n"}}}}, 150},
        // A wireless mouse reports its own battery, scope "Device"; here it sorts first.
        {"a mouse's battery is not the machine's",
         {{"hid-00:1f:20:ab:cd:ef-battery", {{"type", "Battery\n"}, {"scope", "Device\n"}, {"capacity", "35\n"}}},
          {"max170xx_battery", {{"type", "Battery\n"}, {"scope", "System\n"}, {"capacity", "72\n"}}}},
         72},
        {"only a mouse's battery",
         {{"hid-00:1f:20:ab:cd:ef-battery", {{"type", "Battery\n"}, {"scope", "Device\n"}, {"capacity", "35\n"}}}},
         kBatteryUnknown},
    };
    for (const auto& c : cases) {
        // A fresh folder per case, so the supplies of one case never show up in the next.
        test::TempDir dir;
        for (const auto& [supply, files] : c.supplies) {
            std::filesystem::create_directory(dir.file(supply));
            for (const auto& [file, text] : files) test::writeFile(dir.file(supply + "/" + file), text);
        }
        EXPECT_EQ(BATTERYLIFE(dir.path()), c.charge) << c.name;
    }
    // A folder that does not exist also gives kBatteryUnknown instead of an error.
    EXPECT_EQ(BATTERYLIFE("/nonexistent/power_supply"), kBatteryUnknown);
}

}  // namespace
}  // namespace zentrav
