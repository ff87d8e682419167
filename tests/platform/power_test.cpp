// The battery charge read from a power-supply class folder laid out as the kernel lays it out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/power.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

TEST(Power, BatteryLifeReadsTheFirstBattery) {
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
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        for (const auto& [supply, files] : c.supplies) {
            std::filesystem::create_directory(dir.file(supply));
            for (const auto& [file, text] : files) test::writeFile(dir.file(supply + "/" + file), text);
        }
        EXPECT_EQ(BATTERYLIFE(dir.path()), c.charge) << c.name;
    }
    EXPECT_EQ(BATTERYLIFE("/nonexistent/power_supply"), kBatteryUnknown);
}

}  // namespace
}  // namespace zentrav
