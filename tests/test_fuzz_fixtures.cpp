// Every input that ever found a fault (tests/fuzz/fixtures/TARGET) and every seed of the corpora
// (tests/fuzz/corpus/TARGET) goes through the same entry function as the fuzzing program of its
// target, so a fault that came back would show here without a fuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_targets.h"

// Targets show in test names and messages by their names.
void PrintTo(const FuzzTarget& target, std::ostream* out) {
    *out << target.name;
}

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> input_files(const std::string& target) {
    std::vector<fs::path> files;
    for (const char* kind : {"fixtures", "corpus"}) {
        const fs::path folder = fs::path(QUILLON_FUZZ_DIR) / kind / target;
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzFixtures : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzFixtures, EveryInputIsHandledSoundly) {
    const FuzzTarget& target = GetParam();
    const std::vector<fs::path> files = input_files(target.name);
    ASSERT_FALSE(files.empty()) << "no seeds or fixtures for " << target.name;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const char* problem =
            target.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(problem, nullptr) << file << ": " << (problem ? problem : "");
    }
}

std::vector<FuzzTarget> all_targets() {
    return std::vector<FuzzTarget>(fuzz_targets, fuzz_targets + fuzz_target_count);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzFixtures, testing::ValuesIn(all_targets()),
                         [](const testing::TestParamInfo<FuzzTarget>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
