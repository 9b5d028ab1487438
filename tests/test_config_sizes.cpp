// Sizes from the command line and the configuration file must read as sizes; anything else is
// refused with a warning and the setting keeps its value.
#include <gtest/gtest.h>

#include <string>

#include "driver/config.h"
#include "driver/options.h"
#include "tests/e2e.h"

namespace {

TEST(ConfigSizeWords, OnlyDigitsWithOneUnitLetterReadAsSizes) {
    for (const char* good : {"0", "1000", "64M", "64m", "512K", "512k", "1G", "1g", "007M"})
        EXPECT_TRUE(size_is_readable(good)) << good;
    for (const char* bad : {"", "-5", "+5", "64MB", "0x100M", "\"64M\"", "M", "abc", "12x", "1.5M",
                            "64 M", "-1K", "64MM"})
        EXPECT_FALSE(size_is_readable(bad)) << bad;
}

class SizeSettings : public ::testing::Test {
  protected:
    void SetUp() override { reset_options(); }
    void TearDown() override { reset_options(); }
};

// "-h" goes through set_config_key: a refused value leaves the default, as if "-h" had not been
// given (the file may still set the size).
TEST_F(SizeSettings, CommandLineSizeThatDoesNotReadIsRefused) {
    for (const char* bad : {"-5", "64MB", "0x100M"}) {
        reset_options();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(set_config_key("HASH", bad));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(options.hash_size, 33554432) << bad;
        EXPECT_EQ(printed, std::string("Warning: ") + bad + " is not a size for HASH, ignored\n");
        EXPECT_FALSE(config_keys[1].set_from_command_line) << bad;
    }
    testing::internal::CaptureStdout();
    EXPECT_TRUE(set_config_key("HASH", "64M"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(options.hash_size, 67108864);
}

TEST_F(SizeSettings, FileSizeThatDoesNotReadIsRefused) {
    const std::string dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/quillon.cfg";
    // A quoted size, then a good one for the other size key: the reading goes on after a refusal.
    write_file(path, "HASH \"64M\"\nEGTB_HASH_SIZE 4M\n");
    testing::internal::CaptureStdout();
    read_config(path.c_str());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(options.hash_size, 33554432);
    EXPECT_EQ(options.tb_cache_size, 4194304);
    EXPECT_NE(printed.find("Warning: \"64M\" is not a size for HASH, ignored\n"), std::string::npos)
        << printed;
    remove_temp_dir(dir);
}

} // namespace
