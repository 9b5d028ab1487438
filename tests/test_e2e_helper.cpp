// The run helper itself: what the end-to-end tests rely on when an engine misbehaves.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e.h"

TEST(RunHelper, OutputErrorStatusAndDirectory) {
    std::string dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    ProgramResult r = run_program("/bin/sh", {"-c", "cat; echo oops >&2; pwd; exit 3"}, dir,
                                  "line one\nline two\n", 10000);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "line one\nline two\n" + dir + "\n");
    EXPECT_EQ(r.err, "oops\n");
    // Arguments reach the program as they are, never through a shell.
    r = run_program("/bin/echo", {"$HOME", "a;b", "`x`"}, dir, "", 10000);
    EXPECT_EQ(r.out, "$HOME a;b `x`\n");
    remove_temp_dir(dir);
}

TEST(RunHelper, HungProgramIsKilled) {
    struct Case {
        const char* script;
        std::string input;
    } cases[] = {
        {"sleep 30", ""},
        // Never reads its input: a script larger than the pipe must not hang the writer.
        {"sleep 30", std::string(1 << 20, 'x')},
        // Keeps its output open while it hangs.
        {"echo started; sleep 30", ""},
    };
    for (const Case& c : cases) {
        ProgramResult r = run_program("/bin/sh", {"-c", c.script}, "", c.input, 300);
        EXPECT_TRUE(r.timed_out) << c.script;
        EXPECT_EQ(r.status, 128 + 9) << c.script;
    }
}

TEST(RunHelper, ProgramThatCannotStart) {
    ProgramResult r = run_program("/no/such/program", {}, "", "", 5000);
    EXPECT_EQ(r.status, 127);
    r = run_program("/bin/true", {}, "/no/such/dir", "", 5000);
    EXPECT_EQ(r.status, 126);
}

TEST(RunHelper, SessionReadsUntilText) {
    Session s;
    ASSERT_TRUE(start_session(s, "/bin/cat", {}, ""));
    EXPECT_TRUE(send_text(s, "ping 1\n"));
    EXPECT_TRUE(read_until(s, "ping 1\n", 5000));
    // Already consumed: the same text again needs new output.
    EXPECT_FALSE(read_until(s, "ping 1\n", 100));
    EXPECT_TRUE(send_text(s, "ping 1\n"));
    EXPECT_TRUE(read_until(s, "ping 1\n", 5000));
    ProgramResult r = finish_session(s, 5000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ping 1\nping 1\n");
}
