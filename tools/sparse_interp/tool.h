// tool.h -- the front end of sparse-interp as a function, so that the
// program over several processes (sparse-interp-mpi) shares its options,
// its output and its exit statuses.
#ifndef SPARSE_INTERP_TOOL_H
#define SPARSE_INTERP_TOOL_H

#include <functional>
#include <string>

#include "sparseinterp.h"

namespace sparse_interp {

// A status of ToolHooks::run after which the tool prints nothing and exits
// with 0: a process that served another's run.
constexpr int kNoResult = -1;

struct ToolHooks {
    const char *program = "sparse-interp";  // in messages
    const char *usage = "";                 // appended to the options of --help
    bool silent = false;                    // print nothing at all (the other processes of an MPI job)
    // An option of the caller's: true when it takes `option` (reading its
    // value, if any, with value(), which throws the usage error when none).
    std::function<bool(const std::string &option, const std::function<std::string()> &value)> option;
    // Runs the job in place of sparseinterp_run(job, box, ctx); threads as given by --threads.
    std::function<int(SPARSEINTERP *job, SPARSEINTERP_BOX box, void *ctx, int threads)> run;
};

// Throws the tool's error for bad input: tool_main prints "program: message"
// and exits with 2. For the options and the run of ToolHooks.
[[noreturn]] void refuse_input(const std::string &message);

// The file and the symbol of --black-box FILE[:SYMBOL]: the symbol after the
// last ':' past the last '/', else black_box.
void split_black_box(const std::string &where, std::string &file, std::string &symbol);

// The whole of sparse-interp: parses argv, runs the recovery, prints the
// result and the report, and returns the exit status (0 success, 1 no
// result, 2 bad input or usage).
int tool_main(int argc, char **argv, const ToolHooks &hooks);

}  // namespace sparse_interp

#endif
