// sparse-interp-mpi run under mpirun on local ranks: the same output and
// exit status as sparse-interp on a table of black boxes, a run killed
// half-way then resumed from its checkpoint, and checkpoints it must refuse.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tools/run_program.h"

namespace {

// The environment every run sees: mpirun as root (CI), no wait before the
// other ranks of a failed run are ended, the slow box's polynomial, no leak
// report of MPI's own allocations under the sanitizers.
struct Environment : ::testing::Environment {
    // Runs once before the first test and puts the settings in this process's own environment,
    // from which the programs it starts inherit them. The last argument 1 of each setenv
    // overwrites a value already set in the shell, so a developer's own settings cannot change the
    // results.
    void SetUp() override {
        setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
        setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
        setenv("OMPI_MCA_rmaps_base_oversubscribe", "1", 1);
        setenv("OMPI_MCA_odls_base_sigkill_timeout", "0", 1);  // a failed run ends at once, not a second later
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        setenv("SPARSE_INTERP_SLOW", "120,3,5,7,100", 1);  // 120 terms, 100 microseconds a point
    }
};
// GoogleTest takes ownership of the object and deletes it. The constant exists only so that the
// registration happens during static initialisation, before the tests are run.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Starts the program under mpirun and returns what the whole job printed and its exit status. Each
// -x hands one variable on to the ranks; a new variable that the boxes read needs its own -x here
// as well as a setenv in SetUp. The program's arguments must come last, since mpirun takes what
// follows the program name as belonging to it.
Outcome mpi(int ranks, std::vector<std::string> args, const std::string &input = "") {
    std::vector<std::string> command{MPIRUN, "--oversubscribe", "-x", "SPARSE_INTERP_SLOW", "-x", "ASAN_OPTIONS",
                                     "-n", std::to_string(ranks), SPARSE_INTERP_MPI};
    command.insert(command.end(), args.begin(), args.end());
    return run_command(command, input);
}

std::string box(const char *file, const char *symbol) { return std::string(file) + ":" + symbol; }

// mkdtemp writes the chosen name over the six X's, so the template has to be a writable array and
// not a pointer to a literal. The result is empty when no directory could be made.
std::string temporary_directory() {
    char path[] = "/tmp/sparse-interp-mpi-XXXXXX";
    return mkdtemp(path) ? path : "";
}

// Names starting with a dot are left out, which drops "." and ".." too. A directory that cannot be
// opened counts as 0 files.
int files_in(const std::string &dir) {
    int n = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

void remove_tree(const std::string &dir) { run_command({"/bin/rm", "-rf", dir}); }

// The name becomes part of a GoogleTest test name, so it must be unique and made of letters,
// digits and underscores. The arguments leave out --quiet, which the test puts in front.
struct Case {
    const char *name;
    std::vector<std::string> args;
};

// A local static is built on the first call, so the table is ready whenever the instantiation
// below asks for its size.
const std::vector<Case> &cases() {
    static const std::vector<Case> table = {
        {"expression", {"(x + 2*y - 1)^5 - x*y"}},
        {"large_coefficients", {"--example"}},  // nine primes
        {"modular", {"--mod", "1000003", "(3*x - y + 2)^6"}},
        {"random_route", {"--degree", "100000000000", "x^99999999999*y^3 - 5*z*w + 7"}},  // shifted sequences
        {"rational_plugin", {"--rational", "--black-box", box(SPARSE_INTERP_TEST_BOXES, "black_box"), "--vars", "2",
                             "--degree", "1"}},
        {"determinant_plugin", {"--black-box", SPARSE_INTERP_PLUGIN, "--vars", "4", "--degree", "4", "--threads", "2"}},
        {"slow_plugin", {"--black-box", box(SLOW_BOX, "slow_box"), "--vars", "3", "--degree", "5"}},
        {"failing_plugin", {"--black-box", box(SLOW_BOX, "failing_slow_box"), "--vars", "3", "--degree", "5"}},
        {"failing_where_not_needed",
         {"--black-box", box(SLOW_BOX, "rarely_failing_slow_box"), "--vars", "3", "--degree", "5"}},
        {"no_result", {"--degree", "2", "x^3 + 1"}},
    };
    return table;
}

// The parameter is an index into cases(), not the case itself.
class SameAsOneMachine : public ::testing::TestWithParam<size_t> {};

TEST_P(SameAsOneMachine, OnOneTwoAndFourRanks) {
    const Case &c = cases()[GetParam()];
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--quiet");
    // One run of the single-machine program is the reference for all three rank counts. A case may
    // fail by design: its status and output are then what the ranks must reproduce.
    const Outcome one = run(args);
    for (int ranks : {1, 2, 4}) {
        SCOPED_TRACE("ranks " + std::to_string(ranks));
        const Outcome r = mpi(ranks, args);
        EXPECT_EQ(r.status, one.status) << r.err;
        EXPECT_EQ(r.out, one.out);
        if (one.status != 0) {  // the same message
            // Cuts the first line of the reference from its first colon to its end, because the
            // program name before the colon differs: "name: text" leaves ": text". It is searched
            // for anywhere in the error output, where mpirun may add lines of its own.
            const std::string line = one.err.substr(one.err.find(':'), one.err.find('\n') - one.err.find(':'));
            EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
        }
    }
}

// The range excludes its end, so a new row in the table becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(Boxes, SameAsOneMachine, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t> &i) { return std::string(cases()[i.param].name); });

// The 3 and 5 must agree with N and D in SPARSE_INTERP_SLOW: slow_box steps through the points by
// its own N, so another --vars would make it read the coordinates at wrong offsets.
const std::vector<std::string> kSlow{"--black-box", box(SLOW_BOX, "slow_box"), "--vars", "3", "--degree", "5"};

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string> &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// For each rank count three runs share one directory: one killed, one resumed, one that finds
// everything done. The order matters, as each run relies on the files the one before it left.
TEST(Checkpoint, KilledRankThenResumed) {
    const Outcome one = run(with({"--quiet"}, kSlow));
    ASSERT_EQ(one.status, 0) << one.err;
    for (int ranks : {1, 3}) {
        SCOPED_TRACE("ranks " + std::to_string(ranks));
        const std::string dir = temporary_directory();
        const Outcome killed = mpi(ranks, with({"--quiet", "--checkpoint", dir, "--test-kill-after", "3"}, kSlow));
        EXPECT_NE(killed.status, 0);
        EXPECT_EQ(killed.out, "");
        EXPECT_GE(files_in(dir), 2);  // the job and some units
        // No --quiet here, since the number of probes read back is parsed from the error output
        // below. The added --threads 2 shows that the thread count may change between runs without
        // making it another job.
        const Outcome resumed = mpi(ranks, with({"--checkpoint", dir, "--threads", "2"}, kSlow));
        EXPECT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_EQ(resumed.out, one.out);
        // Finds the quote, colon and space just before the count, then reads the number from
        // there: "': 42 probes read back" gives 42.
        const size_t at = resumed.err.find("': ");
        long read_back = 0;
        ASSERT_NE(at, std::string::npos) << resumed.err;
        EXPECT_EQ(sscanf(resumed.err.c_str() + at, "': %ld probes read back", &read_back), 1) << resumed.err;
        EXPECT_GT(read_back, 0);
        // Whole now: a third run draws nothing new.
        const int files = files_in(dir);
        // One rank, even when three wrote the checkpoint, so a resumed job need not have the same
        // number of ranks.
        const Outcome again = mpi(1, with({"--quiet", "--checkpoint", dir}, kSlow));
        EXPECT_EQ(again.out, one.out);
        EXPECT_EQ(files_in(dir), files);
        remove_tree(dir);
    }
}

// All steps but the last use one directory, and each needs the state left by the one before. Other
// jobs are tried while the files are still whole, so that only the arguments can be the cause of
// the refusal.
TEST(Checkpoint, ForeignOrDamagedRefused) {
    const std::string dir = temporary_directory();
    ASSERT_EQ(mpi(2, with({"--quiet", "--checkpoint", dir}, kSlow)).status, 0);
    // Other arguments: another seed, another bound.
    for (const std::vector<std::string> &other :
         {with({"--seed", "2"}, kSlow), std::vector<std::string>{"--black-box", box(SLOW_BOX, "slow_box"), "--vars",
                                                                 "3", "--degree", "6"}}) {
        const Outcome r = mpi(2, with({"--quiet", "--checkpoint", dir}, other));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("is of another job"), std::string::npos) << r.err;
    }
    // A unit file cut short, then the job file altered.
    FILE *f = fopen((dir + "/unit-1.bin").c_str(), "r+b");
    ASSERT_TRUE(f);
    // The mode r+b opens an existing file without emptying it, so the check above also proves that
    // the full run wrote unit 1. Only its first 20 bytes are kept.
    ASSERT_EQ(ftruncate(fileno(f), 20), 0);
    fclose(f);
    Outcome r = mpi(2, with({"--quiet", "--checkpoint", dir}, kSlow));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unit-1.bin' is damaged"), std::string::npos) << r.err;
    f = fopen((dir + "/job").c_str(), "r+b");
    ASSERT_TRUE(f);
    // Overwrites the first byte in place. The unit file is still cut short, so the message
    // expected below also shows that the job file is checked before the units.
    fputc('#', f);
    fclose(f);
    r = mpi(2, with({"--quiet", "--checkpoint", dir}, kSlow));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("job' is damaged"), std::string::npos) << r.err;
    // A directory of other files is no checkpoint.
    const std::string other = temporary_directory();
    // Creates an empty file. An empty directory is accepted for a new checkpoint, as in the first
    // run of this test, but one holding only foreign files is refused.
    fclose(fopen((other + "/notes.txt").c_str(), "w"));
    r = mpi(1, with({"--quiet", "--checkpoint", other}, kSlow));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no checkpoint of a job"), std::string::npos) << r.err;
    remove_tree(dir);
    remove_tree(other);
}

TEST(Input, StandardInputReachesEveryRank) {
    const std::string text = "(x - 3*y)^4 + 2";
    const Outcome one = run({"--quiet", "-"}, text);
    ASSERT_EQ(one.status, 0);
    // Both spellings of standard input are held against the one reference run, with three ranks
    // although the text is piped in only once.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--quiet", "-"}, {"--quiet", "--file", "-"}}) {
        const Outcome r = mpi(3, args, text);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, one.out);
    }
}

TEST(Usage, HelpNamesTheCheckpointAndBadInputIsStatusTwo) {
    const Outcome help = mpi(2, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--checkpoint DIR"), std::string::npos);
    // A backward search from position 0 can match only at the very start, so nothing may be
    // printed before the usage line.
    EXPECT_EQ(help.out.rfind("usage: sparse-interp-mpi [options] EXPR\n", 0), 0u) << help.out;
    EXPECT_EQ(help.out.find("usage:"), help.out.rfind("usage:"));  // printed once, by rank 0
    const Outcome bad = mpi(2, {"--checkpoint"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("sparse-interp-mpi: --checkpoint needs a value"), std::string::npos) << bad.err;
}

}  // namespace
